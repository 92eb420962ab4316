/*
 * Keeps an address as sixteen bytes, an IPv6 flag and a zone; converts it from and to socket
 * addresses, formats it for people and matches an answer's sender against a request's target. An
 * IPv4 address fills only the first four bytes, in network order, and leaves the rest zero.
 */
#include "platform/icmp/PeerAddress.h"

#include <arpa/inet.h>
#include <cstring>
#include <net/if.h>
#include <netinet/in.h>

PeerAddress PeerAddress::fromIPv4(quint32 networkOrder)
{
    PeerAddress address;
    // The four bytes are copied unchanged, so they stay in network order; the other twelve stay
    // zero, so equal IPv4 addresses compare equal.
    std::memcpy(address.FBytes.data(), &networkOrder, sizeof networkOrder);
    return address;
}

PeerAddress PeerAddress::fromIPv6(const uchar* bytes, quint32 zone)
{
    PeerAddress address;
    address.FIPv6 = true;
    // bytes must hold sixteen readable bytes.
    std::memcpy(address.FBytes.data(), bytes, address.FBytes.size());
    address.FZone = zone;
    return address;
}

PeerAddress PeerAddress::fromSockaddr(const sockaddr* address)
{
    if (address->sa_family == AF_INET6) {
        const auto* v6 = reinterpret_cast<const sockaddr_in6*>(address);
        return fromIPv6(v6->sin6_addr.s6_addr, v6->sin6_scope_id);
    }
    if (address->sa_family == AF_INET)
        return fromIPv4(reinterpret_cast<const sockaddr_in*>(address)->sin_addr.s_addr);
    // Any other family gives the default value: IPv4 with every byte zero.
    return {};
}

quint32 PeerAddress::ipv4() const
{
    if (FIPv6)
        return 0;
    quint32 value = 0;
    std::memcpy(&value, FBytes.data(), sizeof value);
    return value;
}

socklen_t PeerAddress::toSockaddr(sockaddr_storage& out) const
{
    // Zeroing first leaves the port, flow info and padding zero.
    std::memset(&out, 0, sizeof out);
    if (FIPv6) {
        auto* v6 = reinterpret_cast<sockaddr_in6*>(&out);
        v6->sin6_family = AF_INET6;
        std::memcpy(v6->sin6_addr.s6_addr, FBytes.data(), FBytes.size());
        // The scope id carries the zone, so that a link-local destination goes out on its
        // interface.
        v6->sin6_scope_id = FZone;
        return sizeof *v6;
    }
    auto* v4 = reinterpret_cast<sockaddr_in*>(&out);
    v4->sin_family = AF_INET;
    v4->sin_addr.s_addr = ipv4();
    return sizeof *v4;
}

QString PeerAddress::text() const
{
    char text[INET6_ADDRSTRLEN] = {};
    inet_ntop(family(), FBytes.data(), text, sizeof text);
    QString result = QString::fromLatin1(text);
    // The zone is shown by interface name, or by number when the index names no interface, as in
    // fe80::1%3.
    if (FIPv6 && FZone != 0) {
        char name[IF_NAMESIZE] = {};
        result
            += u'%' + (if_indextoname(FZone, name) ? QString::fromLocal8Bit(name) : QString::number(FZone));
    }
    return result;
}

bool PeerAddress::sameHost(const PeerAddress& from) const
{
    // A request to fe80::1 without a zone matches an answer from fe80::1 with zone 2; zones 2 and
    // 3 do not match.
    return FIPv6 == from.FIPv6 && FBytes == from.FBytes
        && (FZone == 0 || from.FZone == 0 || FZone == from.FZone);
}
