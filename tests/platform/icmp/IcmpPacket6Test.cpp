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

PeerAddress Six(const char* text, quint32 zone = 0)
{
    in6_addr address {};
    inet_pton(AF_INET6, text, &address);
    return PeerAddress::FromIPv6(address.s6_addr, zone);
}

// The request as the peer receives it: an IPv6 header without extensions, then the ICMPv6 message.
QByteArray Quoted(const IcmpPacket::Request& request, const PeerAddress& source)
{
    const QByteArray icmp
        = IcmpPacket::EchoRequest(request.identifier, request.sequence, request.payload, true);
    QByteArray ip(IcmpPacket::IPv6HeaderSize, '\0');
    ip[0] = 0x60;
    ip[4] = char(icmp.size() >> 8);
    ip[5] = char(icmp.size());
    ip[6] = 58;
    ip[7] = 64;
    ip.replace(8, 16, QByteArray(reinterpret_cast<const char*>(source.ipv6()), 16));
    ip.replace(24, 16, QByteArray(reinterpret_cast<const char*>(request.target.ipv6()), 16));
    return ip + icmp;
}

QByteArray Error(quint8 type, const QByteArray& quoted)
{
    QByteArray icmp(IcmpPacket::HeaderSize, '\0');
    icmp[0] = char(type);
    return icmp + quoted;
}

TEST(IcmpPacket6, RawMessagesAnswerOnlyTheirOwnRequest)
{
    IcmpPacket::Request request;
    request.target = Six("fe80::2", 3);
    request.identifier = 0x1234;
    request.sequence = 7;
    request.payload = IcmpPacket::Token(42) + ' ';
    const PeerAddress self = Six("fe80::1", 3);
    const QByteArray sent
        = IcmpPacket::EchoRequest(request.identifier, request.sequence, request.payload, true);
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
    const Case cases[] = {
        {"echo reply", reply(), Six("fe80::2", 3), IcmpReply::EchoReply},
        // The reply carries the interface it came in on; the request to a global address none.
        {"echo reply without a zone", reply(), Six("fe80::2"), IcmpReply::EchoReply},
        {"echo reply from another interface", reply(), Six("fe80::2", 4), -1},
        {"echo reply from another host", reply(), Six("fe80::9", 3), -1},
        {"other data", reply([](QByteArray& m) { m[m.size() - 1] = 'x'; }), Six("fe80::2", 3), -1},
        {"other sequence", reply([](QByteArray& m) { m[7] = 8; }), Six("fe80::2", 3), -1},
        {"our own request", sent, Six("fe80::2", 3), -1},
        {"ICMPv4 echo reply type", reply([](QByteArray& m) { m[0] = 0; }), Six("fe80::2", 3), -1},
        {"unreachable quoting it", Error(IcmpPacket::DestinationUnreachable6Type, Quoted(request, self)),
            Six("fe80::7", 3), IcmpReply::DestinationUnreachable},
        {"packet too big quoting it", Error(IcmpPacket::PacketTooBig6Type, Quoted(request, self)),
            Six("fe80::7", 3), IcmpReply::DestinationUnreachable},
        {"time exceeded quoting it", Error(IcmpPacket::TimeExceeded6Type, Quoted(request, self)),
            Six("fe80::7", 3), IcmpReply::TimeExceeded},
        {"unreachable quoting another destination",
            Error(IcmpPacket::DestinationUnreachable6Type,
                Quoted(IcmpPacket::Request {Six("fe80::9"), request.identifier, request.sequence,
                           request.payload},
                    self)),
            Six("fe80::7", 3), -1},
        {"unreachable cut before the quoted message",
            Error(IcmpPacket::DestinationUnreachable6Type,
                Quoted(request, self).left(IcmpPacket::IPv6HeaderSize)),
            Six("fe80::7", 3), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto* bytes = reinterpret_cast<const uchar*>(c.message.constData());
        const auto key = IcmpPacket::RawPacketKey6(bytes, std::size_t(c.message.size()));
        const bool keyed = key && key->identifier == request.identifier && key->sequence == request.sequence;
        const auto answer = keyed
            ? IcmpPacket::MatchRawPacket6(bytes, std::size_t(c.message.size()), c.from, request)
            : std::nullopt;
        EXPECT_EQ(answer ? IcmpSocket::ReplyOf(request.sequence, {}, &*answer).status : -1, c.status);
    }
}

} // namespace
