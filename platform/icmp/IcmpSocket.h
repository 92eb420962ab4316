#pragma once

#include "platform/icmp/IcmpPacket.h"
#include "platform/icmp/IcmpReply.h"

#include <QString>

#include <sys/socket.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

enum class IcmpSocketKind { None, Datagram, Raw };

// One open ICMP (IPv4) or ICMPv6 socket and the exchange of a single echo request over it.
class IcmpSocket
{
public:
    // Prefers the unprivileged datagram socket, falls back to a raw one; throws IcmpError saying
    // how to allow either when neither opens. family: AF_INET or AF_INET6.
    static std::unique_ptr<IcmpSocket> Open(int family = AF_INET);
    ~IcmpSocket();
    IcmpSocket(const IcmpSocket&) = delete;
    IcmpSocket& operator=(const IcmpSocket&) = delete;

    IcmpSocketKind kind() const { return FKind; }
    int family() const { return FFamily; }
    bool isIPv6() const { return FFamily == AF_INET6; }

    // Sends the echo request and waits up to timeoutMs for its answer. On a datagram socket the
    // kernel owns the identifier, so request.identifier is replaced by the socket's own.
    IcmpReply exchange(IcmpPacket::Request request, const QString& host, int timeoutMs);

    // The pieces of an exchange, for callers that keep many requests in flight on one socket.
    // Sends without waiting. False when the kernel has no room for the request now (a full send
    // buffer, a full neighbour table): that is back-pressure, to be tried again shortly, not an
    // answer. Throws IcmpError when the request cannot go out at all.
    bool send(const IcmpPacket::Request& request, const QString& host);
    // Why the last send that returned false found no room, as text.
    QString backPressureText() const;
    // The identifier the answers carry: on a datagram socket the kernel's (known once the socket
    // has sent), on a raw socket the requested one.
    quint16 answerIdentifier(quint16 requested, const QString& host);
    // Asks for a receive buffer of the given size, so that a burst of answers is not dropped
    // before it is read; the kernel may grant less.
    void setReceiveBuffer(int bytes);
    // The same for the send buffer: requests to neighbours whose link address is still being
    // looked up stay charged to it for seconds.
    void setSendBuffer(int bytes);
    int descriptor() const { return FSocket; }

    // The reply to a request: no answer (timed out) when answer is null, else its status and
    // sender. Every ICMP error that ends a request (unreachable, parameter problem, an ICMPv6
    // packet too big) but the time-exceeded one counts as unreachable.
    static IcmpReply replyOf(
        quint16 sequence, std::chrono::steady_clock::duration roundTrip, const IcmpPacket::Answer* answer);

    // The request in flight that carries an identifier and a sequence, or null.
    using Lookup = std::function<const IcmpPacket::Request*(IcmpPacket::Key key)>;
    struct Match {
        const IcmpPacket::Request* request = nullptr;
        IcmpPacket::Answer answer;
        // When the kernel received the answer (when it was read where the kernel gives no
        // time): an answer that waited in the socket while the caller was busy still counts
        // from its arrival.
        std::chrono::steady_clock::time_point arrived;
    };
    // Reads up to maxReads of the messages waiting, without blocking, and returns those that
    // answer a request the lookup knows; the rest (other programs' traffic, answers to requests
    // no longer awaited) is dropped.
    std::vector<Match> readMatching(const Lookup& lookup, const QString& host, int maxReads);

private:
    IcmpSocket(int fd, IcmpSocketKind kind, int family);

    void drain();
    quint16 socketIdentifier(const QString& host) const;
    void readErrorQueue(const Lookup& lookup, std::vector<Match>& found, int maxReads);
    void clearPendingError();

    int FSocket = -1;
    IcmpSocketKind FKind = IcmpSocketKind::None;
    int FFamily = AF_INET;
    std::optional<quint16> FIdentifier;
    int FBackPressure = 0;
};
