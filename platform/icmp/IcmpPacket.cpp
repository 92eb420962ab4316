#include "platform/icmp/IcmpPacket.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace IcmpPacket
{

namespace
{

constexpr int MinIpHeaderSize = 20;
constexpr quint8 IcmpProtocol = 1;
constexpr quint8 Icmp6Protocol = 58;

quint16 Read16(const uchar* p)
{
    return quint16((p[0] << 8) | p[1]);
}

quint32 ReadAddress(const uchar* p)
{
    quint32 address;
    std::memcpy(&address, p, sizeof address);
    return address;
}

// Length of a plausible IPv4 header carrying ICMP at the front of the buffer, or 0.
std::size_t IcmpIpHeaderSize(const uchar* ip, std::size_t size)
{
    if (size < std::size_t(MinIpHeaderSize) || (ip[0] >> 4) != 4 || ip[9] != IcmpProtocol)
        return 0;
    const std::size_t headerSize = std::size_t(ip[0] & 0x0f) * 4;
    return headerSize >= std::size_t(MinIpHeaderSize) && headerSize <= size ? headerSize : 0;
}

bool IsErrorType(quint8 type, bool ipv6 = false)
{
    return IsFinalError(type, ipv6);
}

quint8 RequestType(const Request& request)
{
    return request.target.isIPv6() ? EchoRequest6Type : EchoRequestType;
}

} // namespace

Meaning MeaningOf(quint8 type, bool ipv6)
{
    if (ipv6) {
        switch (type) {
        case EchoReply6Type:
            return Meaning::EchoReply;
        case TimeExceeded6Type:
            return Meaning::TimeExceeded;
        case DestinationUnreachable6Type:
        case PacketTooBig6Type:
        case ParameterProblem6Type:
            return Meaning::Unreachable;
        default:
            return Meaning::None;
        }
    }
    switch (type) {
    case EchoReplyType:
        return Meaning::EchoReply;
    case TimeExceededType:
        return Meaning::TimeExceeded;
    case DestinationUnreachableType:
    case ParameterProblemType:
        return Meaning::Unreachable;
    default:
        return Meaning::None;
    }
}

QByteArray Token(quint64 value)
{
    QByteArray bytes(TokenSize, '\0');
    for (int i = 0; i < TokenSize; ++i)
        bytes[i] = char(value >> (8 * (TokenSize - 1 - i)));
    return bytes;
}

quint16 Checksum(const uchar* data, std::size_t size)
{
    quint32 sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += Read16(data + i);
    if (size % 2)
        sum += quint32(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

QByteArray EchoRequest(quint16 identifier, quint16 sequence, const QByteArray& payload, bool ipv6)
{
    QByteArray packet(HeaderSize, '\0');
    packet[0] = char(ipv6 ? EchoRequest6Type : EchoRequestType);
    packet[4] = char(identifier >> 8);
    packet[5] = char(identifier);
    packet[6] = char(sequence >> 8);
    packet[7] = char(sequence);
    packet += payload;
    if (ipv6)
        return packet;
    const quint16 sum
        = Checksum(reinterpret_cast<const uchar*>(packet.constData()), std::size_t(packet.size()));
    packet[2] = char(sum >> 8);
    packet[3] = char(sum);
    return packet;
}

bool IsEchoReplyTo(const uchar* icmp, std::size_t size, const Request& request)
{
    const quint8 replyType = request.target.isIPv6() ? EchoReply6Type : EchoReplyType;
    return size == HeaderSize + std::size_t(request.payload.size()) && icmp[0] == replyType && icmp[1] == 0
        && Read16(icmp + 4) == request.identifier && Read16(icmp + 6) == request.sequence
        && std::memcmp(icmp + HeaderSize, request.payload.constData(), std::size_t(request.payload.size()))
        == 0;
}

bool QuotesRequest(const uchar* icmp, std::size_t size, const Request& request)
{
    if (size < std::size_t(HeaderSize) || icmp[0] != RequestType(request)
        || Read16(icmp + 4) != request.identifier || Read16(icmp + 6) != request.sequence)
        return false;
    const std::size_t quoted = std::min(size - HeaderSize, std::size_t(request.payload.size()));
    return std::memcmp(icmp + HeaderSize, request.payload.constData(), quoted) == 0;
}

std::optional<Key> EchoKey(const uchar* icmp, std::size_t size)
{
    if (size < std::size_t(HeaderSize))
        return std::nullopt;
    return Key {Read16(icmp + 4), Read16(icmp + 6)};
}

std::optional<Key> RawPacketKey(const uchar* packet, std::size_t size)
{
    const std::size_t ipSize = IcmpIpHeaderSize(packet, size);
    if (ipSize == 0 || size - ipSize < std::size_t(HeaderSize))
        return std::nullopt;
    const uchar* icmp = packet + ipSize;
    const std::size_t icmpSize = size - ipSize;
    if (icmp[0] == EchoReplyType)
        return EchoKey(icmp, icmpSize);
    if (!IsErrorType(icmp[0]))
        return std::nullopt;
    const uchar* quotedIp = icmp + HeaderSize;
    const std::size_t quotedSize = icmpSize - HeaderSize;
    const std::size_t quotedIpSize = IcmpIpHeaderSize(quotedIp, quotedSize);
    if (quotedIpSize == 0)
        return std::nullopt;
    return EchoKey(quotedIp + quotedIpSize, quotedSize - quotedIpSize);
}

std::optional<Answer> MatchRawPacket(const uchar* packet, std::size_t size, const Request& request)
{
    const std::size_t ipSize = IcmpIpHeaderSize(packet, size);
    if (ipSize == 0 || size - ipSize < std::size_t(HeaderSize))
        return std::nullopt;
    const uchar* icmp = packet + ipSize;
    const std::size_t icmpSize = size - ipSize;
    const Answer answer {icmp[0], icmp[1], PeerAddress::FromIPv4(ReadAddress(packet + 12))};

    if (answer.type == EchoReplyType) {
        // Raw sockets get packets before the kernel checks them, so the checksum is ours to test.
        if (answer.from == request.target && Checksum(icmp, icmpSize) == 0
            && IsEchoReplyTo(icmp, icmpSize, request))
            return answer;
        return std::nullopt;
    }
    if (!IsErrorType(answer.type))
        return std::nullopt;

    const uchar* quotedIp = icmp + HeaderSize;
    const std::size_t quotedSize = icmpSize - HeaderSize;
    const std::size_t quotedIpSize = IcmpIpHeaderSize(quotedIp, quotedSize);
    if (quotedIpSize == 0 || PeerAddress::FromIPv4(ReadAddress(quotedIp + 16)) != request.target)
        return std::nullopt;
    if (!QuotesRequest(quotedIp + quotedIpSize, quotedSize - quotedIpSize, request))
        return std::nullopt;
    return answer;
}

namespace
{

// The quoted IPv6 packet of an ICMPv6 error when it carries ICMPv6 right after its header (our
// requests have no extension headers), or null.
const uchar* QuotedIcmp6(const uchar* icmp, std::size_t size)
{
    if (size < std::size_t(HeaderSize + IPv6HeaderSize + HeaderSize))
        return nullptr;
    const uchar* quotedIp = icmp + HeaderSize;
    return (quotedIp[0] >> 4) == 6 && quotedIp[6] == Icmp6Protocol ? quotedIp : nullptr;
}

} // namespace

std::optional<Key> RawPacketKey6(const uchar* icmp, std::size_t size)
{
    if (size < std::size_t(HeaderSize))
        return std::nullopt;
    if (icmp[0] == EchoReply6Type)
        return EchoKey(icmp, size);
    if (!IsErrorType(icmp[0], true))
        return std::nullopt;
    const uchar* quotedIp = QuotedIcmp6(icmp, size);
    if (!quotedIp)
        return std::nullopt;
    return EchoKey(quotedIp + IPv6HeaderSize, size - HeaderSize - IPv6HeaderSize);
}

std::optional<Answer> MatchRawPacket6(
    const uchar* icmp, std::size_t size, const PeerAddress& from, const Request& request)
{
    if (size < std::size_t(HeaderSize))
        return std::nullopt;
    const Answer answer {icmp[0], icmp[1], from};
    if (answer.type == EchoReply6Type) {
        if (request.target.sameHost(from) && IsEchoReplyTo(icmp, size, request))
            return answer;
        return std::nullopt;
    }
    if (!IsErrorType(answer.type, true))
        return std::nullopt;
    const uchar* quotedIp = QuotedIcmp6(icmp, size);
    if (!quotedIp || !request.target.sameHost(PeerAddress::FromIPv6(quotedIp + 24)))
        return std::nullopt;
    if (!QuotesRequest(quotedIp + IPv6HeaderSize, size - HeaderSize - IPv6HeaderSize, request))
        return std::nullopt;
    return answer;
}

} // namespace IcmpPacket
