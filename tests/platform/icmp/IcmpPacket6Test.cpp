// What an ICMPv6 raw socket hands over (the message without the IPv6 header, the sender beside
// it) is taken for an answer only when it repeats this very request from the pinged address, or
// quotes it in an error.
#include "platform/icmp/IcmpPacket.h"
#include "platform/icmp/IcmpSocket.h"

#include <arpa/inet.h>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Parses an IPv6 text address and adds the given zone to it.
PeerAddress six(const char* text, quint32 zone = 0)
{
    in6_addr address {};
    inet_pton(AF_INET6, text, &address);
    return PeerAddress::fromIPv6(address.s6_addr, zone);
}

// The request as the peer receives it: an IPv6 header without extensions, then the ICMPv6 message.
QByteArray quoted(const IcmpPacket::Request& request, const PeerAddress& source)
{
    const QByteArray icmp
        = IcmpPacket::echoRequest(request.identifier, request.sequence, request.payload, true);
    QByteArray ip(IcmpPacket::IPv6HeaderSize, '\0');
    // Version 6 in the top nibble, with the traffic class and flow label zero.
    ip[0] = 0x60;
    // The payload length, high byte first: the size of the ICMPv6 message that follows the 40-byte
    // header.
    ip[4] = char(icmp.size() >> 8);
    ip[5] = char(icmp.size());
    // The next header value 58 is ICMPv6, and the hop limit is 64.
    ip[6] = 58;
    ip[7] = 64;
    // The source goes at bytes 8–23 and the destination at bytes 24–39.
    ip.replace(8, 16, QByteArray(reinterpret_cast<const char*>(source.ipv6()), 16));
    ip.replace(24, 16, QByteArray(reinterpret_cast<const char*>(request.target.ipv6()), 16));
    return ip + icmp;
}

// An ICMPv6 error with a zeroed header after the type, followed by the quoted packet.
QByteArray error(quint8 type, const QByteArray& quoted)
{
    QByteArray icmp(IcmpPacket::HeaderSize, '\0');
    icmp[0] = char(type);
    return icmp + quoted;
}

TEST(IcmpPacket6, RawMessagesAnswerOnlyTheirOwnRequest)
{
    IcmpPacket::Request request;
    request.target = six("fe80::2", 3);
    request.identifier = 0x1234;
    request.sequence = 7;
    request.payload = IcmpPacket::token(42) + ' ';
    const PeerAddress self = six("fe80::1", 3);
    const QByteArray sent
        = IcmpPacket::echoRequest(request.identifier, request.sequence, request.payload, true);
    // A copy of the sent request with the type changed to echo reply, which change() may then
    // alter.
    const auto reply = [&](const std::function<void(QByteArray&)>& change = {}) {
        QByteArray icmp = sent;
        icmp[0] = char(IcmpPacket::EchoReply6Type);
        if (change)
            change(icmp);
        return icmp;
    };
    struct Case {
        const char* name;
        QByteArray message;
        PeerAddress from;
        int status; // -1: no answer
    };
    // Errors are sent from a router (fe80::7) and count only when they quote a request that went
    // to the pinged address.
    const Case cases[] = {
        {"echo reply", reply(), six("fe80::2", 3), IcmpReply::EchoReply},
        // The reply carries the interface it came in on; the request to a global address none.
        {"echo reply without a zone", reply(), six("fe80::2"), IcmpReply::EchoReply},
        {"echo reply from another interface", reply(), six("fe80::2", 4), -1},
        {"echo reply from another host", reply(), six("fe80::9", 3), -1},
        {"other data", reply([](QByteArray& m) { m[m.size() - 1] = 'x'; }), six("fe80::2", 3), -1},
        {"other sequence", reply([](QByteArray& m) { m[7] = 8; }), six("fe80::2", 3), -1},
        {"our own request", sent, six("fe80::2", 3), -1},
        {"ICMPv4 echo reply type", reply([](QByteArray& m) { m[0] = 0; }), six("fe80::2", 3), -1},
        {"unreachable quoting it", error(IcmpPacket::DestinationUnreachable6Type, quoted(request, self)),
            six("fe80::7", 3), IcmpReply::DestinationUnreachable},
        {"packet too big quoting it", error(IcmpPacket::PacketTooBig6Type, quoted(request, self)),
            six("fe80::7", 3), IcmpReply::DestinationUnreachable},
        {"time exceeded quoting it", error(IcmpPacket::TimeExceeded6Type, quoted(request, self)),
            six("fe80::7", 3), IcmpReply::TimeExceeded},
        {"unreachable quoting another destination",
            error(IcmpPacket::DestinationUnreachable6Type,
                quoted(IcmpPacket::Request {six("fe80::9"), request.identifier, request.sequence,
                           request.payload},
                    self)),
            six("fe80::7", 3), -1},
        {"unreachable cut before the quoted message",
            error(IcmpPacket::DestinationUnreachable6Type,
                quoted(request, self).left(IcmpPacket::IPv6HeaderSize)),
            six("fe80::7", 3), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* bytes = reinterpret_cast<const uchar*>(c.message.constData());
        // As the socket does, a message whose key names another identifier or sequence is dropped
        // before matching; only keyed messages reach matchRawPacket6.
        const auto key = IcmpPacket::rawPacketKey6(bytes, std::size_t(c.message.size()));
        const bool keyed = key && key->identifier == request.identifier && key->sequence == request.sequence;
        const auto answer = keyed
            ? IcmpPacket::matchRawPacket6(bytes, std::size_t(c.message.size()), c.from, request)
            : std::nullopt;
        // A match is turned into a status through replyOf; no match gives -1.
        EXPECT_EQ(answer ? IcmpSocket::replyOf(request.sequence, {}, &*answer).status : -1, c.status);
    }
}

} // namespace
