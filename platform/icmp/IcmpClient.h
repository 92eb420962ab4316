#pragma once

#include "platform/icmp/AddressFamily.h"
#include "platform/icmp/IcmpError.h"
#include "platform/icmp/IcmpReply.h"
#include "platform/icmp/IcmpSocket.h"
#include "platform/icmp/PeerAddress.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// Synchronous ICMP and ICMPv6 echo client: one request at a time to Host, answer through OnReply.
// The socket of a family is opened by its first ping and kept for the following ones.
class IcmpClient
{
public:
    IcmpClient();
    ~IcmpClient();
    IcmpClient(const IcmpClient&) = delete;
    IcmpClient& operator=(const IcmpClient&) = delete;

    QString Host;
    // Milliseconds to wait for the answer; negative values count as 0.
    int ReceiveTimeout = 5000;
    std::function<void(const IcmpReply&)> OnReply;
    // Which address a host name with both kinds is pinged at.
    AddressFamily Family = AddressFamily::Any;

    // Sends one echo request carrying data and sequence and calls OnReply exactly once with the
    // echo reply, the ICMP error that came back or the time-out. Throws IcmpError (and does not
    // call OnReply) when Host does not resolve or the request cannot be sent or received.
    // On the wire the echo data is an 8-byte token of this request followed by data.
    void ping(const QByteArray& data = QByteArrayLiteral(" "), quint16 sequence = 1);

    // Kind of the socket the last ping used; None until the first ping opened one.
    IcmpSocketKind socketKind() const;

    // The address of an IPv4 or IPv6 address (a link-local one with its interface) or of a host
    // name, the name's of the family asked for. Throws IcmpError saying why when it does not
    // resolve, has no address of that family, or when HostAddress refuses the text: a text is
    // never looked up as a name when a lookup could read it as a number.
    static PeerAddress resolveHost(const QString& host, AddressFamily family = AddressFamily::Any);
    // The address of an IPv4 address as HostAddress reads it, in network byte order; nothing
    // for anything else.
    static std::optional<quint32> dottedAddress(const QString& host);

private:
    // One per family, IPv4 first.
    std::unique_ptr<IcmpSocket> FSockets[2];
    IcmpSocket* FLastSocket = nullptr;
    quint64 FNextToken = 0;
};
