#pragma once

#include <QString>
#include <QtGlobal>

#include <array>
#include <sys/socket.h>

// The address an echo request goes to or an answer comes from: IPv4, or IPv6 with the zone (the
// interface index) that a link-local address needs.
class PeerAddress
{
public:
    PeerAddress() = default;
    // networkOrder: as the socket API has it.
    static PeerAddress fromIPv4(quint32 networkOrder);
    static PeerAddress fromIPv6(const uchar* bytes, quint32 zone = 0);
    // The address of a sockaddr_in or sockaddr_in6; an empty IPv4 address for anything else.
    static PeerAddress fromSockaddr(const sockaddr* address);

    bool isIPv6() const { return FIPv6; }
    int family() const { return FIPv6 ? AF_INET6 : AF_INET; }
    // In network byte order; 0 for an IPv6 address.
    quint32 ipv4() const;
    const uchar* ipv6() const { return FBytes.data(); }
    quint32 zone() const { return FZone; }

    // Fills out for sendto and gives its length.
    socklen_t toSockaddr(sockaddr_storage& out) const;
    // Dotted IPv4, or the short lower-case IPv6 form with the zone's interface name after "%".
    QString text() const;

    // Whether an answer from `from` comes from this address. The zone only counts where both have
    // one: an answer carries the interface it came in on, a request to a global address none.
    bool sameHost(const PeerAddress& from) const;
    bool operator==(const PeerAddress&) const = default;

private:
    bool FIPv6 = false;
    // An IPv4 address in the first four bytes.
    std::array<uchar, 16> FBytes {};
    quint32 FZone = 0;
};
