#pragma once

#include "platform/icmp/IcmpPacket.h"
#include "platform/icmp/IcmpReply.h"
#include "platform/icmp/IcmpSocket.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Many echo requests in flight on one ICMP socket and one ICMPv6 socket: at most a given number at a time,
// sent no faster than a given rate, each with its own host and time-out. Every request gets a sequence number
// of its own among those in flight and a token of its own in its data, so an answer is taken only for the
// request it repeats; another program's traffic, and an answer that comes after its request's time-out, count
// for nothing.
class IcmpBatch
{
public:
    using Clock = std::chrono::steady_clock;

    // parallel: requests in flight at most (at least 1); ratePerSecond: requests sent per second
    // at most (at least 1).
    IcmpBatch(int parallel, int ratePerSecond);
    ~IcmpBatch();
    IcmpBatch(const IcmpBatch&) = delete;
    IcmpBatch& operator=(const IcmpBatch&) = delete;

    // The end of one request: the tag it was sent with and the reply as IcmpClient gives it.
    struct Outcome {
        qint64 tag = 0;
        IcmpReply reply;
    };

    // Whether a request may go now: fewer than `parallel` in flight and the rate allows one.
    bool canSend() const;
    // Milliseconds until the rate allows the next request (0 when it does now).
    int msUntilRateAllows() const;
    int inFlight() const { return int(FPending.size()); }
    int parallel() const { return FParallel; }

    // Resolves host and sends one echo request carrying data, to be answered within timeoutMs.
    // False when the kernel has no room for it now (back-pressure: try again later); the request
    // is then not in flight. Throws IcmpError when the host does not resolve or the request
    // cannot be sent; the request is then not in flight either.
    bool send(
        qint64 tag, const QString& host, int timeoutMs, const QByteArray& data = QByteArrayLiteral(" "));
    // The same for a host whose address is known. The socket of its family opens with its first
    // request; a family whose socket cannot open fails each of its requests with the same reason,
    // and the other family is pinged all the same.
    bool send(qint64 tag, const PeerAddress& address, const QString& host, int timeoutMs,
        const QByteArray& data = QByteArrayLiteral(" "));
    // Why the last send that returned false found no room, as text.
    QString backPressureText() const;
    // Changes the rate from the next request on.
    void setRate(int ratePerSecond);
    // The send buffer asked for when the socket opens; by default it is sized for the rate.
    void setSendBuffer(int bytes) { FSendBufferBytes = bytes; }
    // Waits up to waitMs (less when a time-out falls earlier) for answers, and returns every
    // request that was answered or whose time-out has passed.
    std::vector<Outcome> collect(int waitMs);

    // The kind of the IPv4 socket, else of the IPv6 one; None while neither is open.
    IcmpSocketKind socketKind() const;
    IcmpSocketKind socketKind(bool ipv6) const;

private:
    struct Pending {
        qint64 tag = 0;
        IcmpPacket::Request request;
        Clock::time_point sent;
        Clock::time_point deadline;
    };
    // The socket of one family with the identifier its answers carry.
    struct FamilySocket {
        std::unique_ptr<IcmpSocket> socket;
        quint16 identifier = 0;
        // Why it cannot open, once it failed: not tried again for every request.
        std::string openError;
    };
    IcmpSocket& socketFor(const PeerAddress& address);
    quint16 freeSequence();
    void readAnswers(FamilySocket& family, std::vector<Outcome>& done);

    int FParallel = 1;
    int FSendBufferBytes = 0;
    Clock::duration FSendInterval;
    Clock::time_point FNextSend;
    // IPv4, IPv6.
    FamilySocket FFamilies[2];
    // The socket whose last send found no room.
    const IcmpSocket* FRefused = nullptr;
    quint16 FNextSequence = 0;
    quint64 FNextToken = 0;
    // By sequence number.
    std::unordered_map<quint16, Pending> FPending;
};
