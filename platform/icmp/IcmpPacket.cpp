/*
 * Builds ICMP and ICMPv6 echo requests and decides whether a received message answers a given
 * request. Raw IPv4 packets arrive with their IP header, so the IPv4 paths first check and skip
 * that header. They then take an echo reply as it is, or look inside the IP packet that an error
 * quotes. The IPv6 paths start at the ICMPv6 header. The rawPacketKey functions give only the
 * identifier and sequence, to find the awaited request; the matchRawPacket functions then check
 * that request against sender or quoted destination, type, identifier, sequence and payload.
 */
#include "platform/icmp/IcmpPacket.h"

#include <arpa/inet.h>

#include <algorithm>
#include <cstring>

namespace IcmpPacket
{

namespace
{

// An IPv4 header without options: its length field counts 32-bit words, and 5 words give 20 bytes.
constexpr int MinIpHeaderSize = 20;
constexpr quint8 IcmpProtocol = 1;
constexpr quint8 Icmp6Protocol = 58;

quint16 read16(const uchar* p)
{
    // Network byte order: the bytes 0x01, 0x02 give 0x0102.
    return quint16((p[0] << 8) | p[1]);
}

quint32 readAddress(const uchar* p)
{
    // The four bytes are copied unchanged, so the value keeps the byte order the packet has in
    // memory.
    quint32 address;
    std::memcpy(&address, p, sizeof address);
    return address;
}

// Length of a plausible IPv4 header carrying ICMP at the front of the buffer, or 0.
std::size_t icmpIpHeaderSize(const uchar* ip, std::size_t size)
{
    // The version is the high nibble of byte 0 and the protocol is byte 9; a buffer shorter than
    // 20 bytes is refused before either is read.
    if (size < std::size_t(MinIpHeaderSize) || (ip[0] >> 4) != 4 || ip[9] != IcmpProtocol)
        return 0;
    // The low nibble counts words: 0x45 gives 20 bytes, 0x4f gives 60. A nibble below 5, or a
    // header longer than the buffer, gives 0.
    const std::size_t headerSize = std::size_t(ip[0] & 0x0f) * 4;
    return headerSize >= std::size_t(MinIpHeaderSize) && headerSize <= size ? headerSize : 0;
}

bool isErrorType(quint8 type, bool ipv6 = false)
{
    return isFinalError(type, ipv6);
}

quint8 requestType(const Request& request)
{
    return request.target.isIPv6() ? EchoRequest6Type : EchoRequestType;
}

} // namespace

// Any type not listed, such as a redirect or source quench, means nothing for a request.
Meaning meaningOf(quint8 type, bool ipv6)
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

QByteArray token(quint64 value)
{
    QByteArray bytes(TokenSize, '\0');
    for (int i = 0; i < TokenSize; ++i)
        bytes[i] = char(value >> (8 * (TokenSize - 1 - i)));
    return bytes;
}

quint16 checksum(const uchar* data, std::size_t size)
{
    // The Internet checksum, a one's complement sum of 16-bit words. Over a message that already
    // holds a correct checksum it gives 0, and matchRawPacket tests for exactly that.
    quint32 sum = 0;
    for (std::size_t i = 0; i + 1 < size; i += 2)
        sum += read16(data + i);
    // An odd last byte counts as the high byte of a word padded with zero.
    if (size % 2)
        sum += quint32(data[size - 1]) << 8;
    // Carries fold back in: a sum of 0x1fffe becomes 0xffff.
    while (sum >> 16)
        sum = (sum & 0xffff) + (sum >> 16);
    return quint16(~sum);
}

QByteArray echoRequest(quint16 identifier, quint16 sequence, const QByteArray& payload, bool ipv6)
{
    // The code byte and the checksum bytes stay zero, so the checksum is summed over a zero field.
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
        = checksum(reinterpret_cast<const uchar*>(packet.constData()), std::size_t(packet.size()));
    packet[2] = char(sum >> 8);
    packet[3] = char(sum);
    return packet;
}

bool isEchoReplyTo(const uchar* icmp, std::size_t size, const Request& request)
{
    const quint8 replyType = request.target.isIPv6() ? EchoReply6Type : EchoReplyType;
    // The reply must be exactly header plus payload long and carry code 0; any extra or missing
    // byte rejects it.
    return size == HeaderSize + std::size_t(request.payload.size()) && icmp[0] == replyType && icmp[1] == 0
        && read16(icmp + 4) == request.identifier && read16(icmp + 6) == request.sequence
        && std::memcmp(icmp + HeaderSize, request.payload.constData(), std::size_t(request.payload.size()))
        == 0;
}

bool quotesRequest(const uchar* icmp, std::size_t size, const Request& request)
{
    if (size < std::size_t(HeaderSize) || icmp[0] != requestType(request)
        || read16(icmp + 4) != request.identifier || read16(icmp + 6) != request.sequence)
        return false;
    // A router may quote only part of the payload, so only the quoted bytes are compared. With 8
    // quoted bytes, quoted is 0 and only the header fields count.
    const std::size_t quoted = std::min(size - HeaderSize, std::size_t(request.payload.size()));
    return std::memcmp(icmp + HeaderSize, request.payload.constData(), quoted) == 0;
}

std::optional<Key> echoKey(const uchar* icmp, std::size_t size)
{
    if (size < std::size_t(HeaderSize))
        return std::nullopt;
    return Key {read16(icmp + 4), read16(icmp + 6)};
}

std::optional<Key> rawPacketKey(const uchar* packet, std::size_t size)
{
    const std::size_t ipSize = icmpIpHeaderSize(packet, size);
    // ipSize never exceeds size, so the subtraction cannot wrap.
    if (ipSize == 0 || size - ipSize < std::size_t(HeaderSize))
        return std::nullopt;
    const uchar* icmp = packet + ipSize;
    const std::size_t icmpSize = size - ipSize;
    // The key of a reply is taken without checking its sender; matchRawPacket checks that later.
    if (icmp[0] == EchoReplyType)
        return echoKey(icmp, icmpSize);
    if (!isErrorType(icmp[0]))
        return std::nullopt;
    const uchar* quotedIp = icmp + HeaderSize;
    const std::size_t quotedSize = icmpSize - HeaderSize;
    // The quoted packet must itself be IPv4 carrying ICMP; otherwise it cannot be one of our
    // requests.
    const std::size_t quotedIpSize = icmpIpHeaderSize(quotedIp, quotedSize);
    if (quotedIpSize == 0)
        return std::nullopt;
    return echoKey(quotedIp + quotedIpSize, quotedSize - quotedIpSize);
}

std::optional<Answer> matchRawPacket(const uchar* packet, std::size_t size, const Request& request)
{
    const std::size_t ipSize = icmpIpHeaderSize(packet, size);
    if (ipSize == 0 || size - ipSize < std::size_t(HeaderSize))
        return std::nullopt;
    const uchar* icmp = packet + ipSize;
    const std::size_t icmpSize = size - ipSize;
    // Bytes 12–15 of the IPv4 header are the source address: the target for a reply, the reporting
    // router for an error.
    const Answer answer {icmp[0], icmp[1], PeerAddress::fromIPv4(readAddress(packet + 12))};

    if (answer.type == EchoReplyType) {
        // Raw sockets get packets before the kernel checks them, so the checksum is ours to test.
        if (answer.from == request.target && checksum(icmp, icmpSize) == 0
            && isEchoReplyTo(icmp, icmpSize, request))
            return answer;
        return std::nullopt;
    }
    if (!isErrorType(answer.type))
        return std::nullopt;

    const uchar* quotedIp = icmp + HeaderSize;
    const std::size_t quotedSize = icmpSize - HeaderSize;
    const std::size_t quotedIpSize = icmpIpHeaderSize(quotedIp, quotedSize);
    // Bytes 16–19 of the quoted header are its destination, which must be the request's target.
    if (quotedIpSize == 0 || PeerAddress::fromIPv4(readAddress(quotedIp + 16)) != request.target)
        return std::nullopt;
    if (!quotesRequest(quotedIp + quotedIpSize, quotedSize - quotedIpSize, request))
        return std::nullopt;
    return answer;
}

namespace
{

// The quoted IPv6 packet of an ICMPv6 error when it carries ICMPv6 right after its header (our
// requests have no extension headers), or null.
const uchar* quotedIcmp6(const uchar* icmp, std::size_t size)
{
    // Room for the error header, the quoted IPv6 header and the quoted ICMPv6 header: 8 + 40 + 8 =
    // 56 bytes.
    if (size < std::size_t(HeaderSize + IPv6HeaderSize + HeaderSize))
        return nullptr;
    const uchar* quotedIp = icmp + HeaderSize;
    // Byte 6 of an IPv6 header is its next-header field.
    return (quotedIp[0] >> 4) == 6 && quotedIp[6] == Icmp6Protocol ? quotedIp : nullptr;
}

} // namespace

std::optional<Key> rawPacketKey6(const uchar* icmp, std::size_t size)
{
    if (size < std::size_t(HeaderSize))
        return std::nullopt;
    if (icmp[0] == EchoReply6Type)
        return echoKey(icmp, size);
    if (!isErrorType(icmp[0], true))
        return std::nullopt;
    const uchar* quotedIp = quotedIcmp6(icmp, size);
    if (!quotedIp)
        return std::nullopt;
    // quotedIcmp6 has already ensured at least 56 bytes, so at least 8 remain for echoKey.
    return echoKey(quotedIp + IPv6HeaderSize, size - HeaderSize - IPv6HeaderSize);
}

std::optional<Answer> matchRawPacket6(
    const uchar* icmp, std::size_t size, const PeerAddress& from, const Request& request)
{
    if (size < std::size_t(HeaderSize))
        return std::nullopt;
    const Answer answer {icmp[0], icmp[1], from};
    if (answer.type == EchoReply6Type) {
        if (request.target.sameHost(from) && isEchoReplyTo(icmp, size, request))
            return answer;
        return std::nullopt;
    }
    if (!isErrorType(answer.type, true))
        return std::nullopt;
    const uchar* quotedIp = quotedIcmp6(icmp, size);
    // Bytes 24–39 of the quoted IPv6 header are its destination address.
    if (!quotedIp || !request.target.sameHost(PeerAddress::fromIPv6(quotedIp + 24)))
        return std::nullopt;
    if (!quotesRequest(quotedIp + IPv6HeaderSize, size - HeaderSize - IPv6HeaderSize, request))
        return std::nullopt;
    return answer;
}

} // namespace IcmpPacket
