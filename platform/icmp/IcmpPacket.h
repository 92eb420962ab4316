#pragma once

#include "platform/icmp/PeerAddress.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <optional>

// Building echo requests and recognising what comes back for them, for ICMP (IPv4) and ICMPv6.
namespace IcmpPacket
{

constexpr quint8 EchoReplyType = 0;
constexpr quint8 DestinationUnreachableType = 3;
constexpr quint8 EchoRequestType = 8;
constexpr quint8 TimeExceededType = 11;
constexpr quint8 ParameterProblemType = 12;
constexpr int HeaderSize = 8;

// ICMPv6 has other numbers for the same messages; packet too big is IPv4's "fragmentation needed",
// a destination unreachable there.
constexpr quint8 DestinationUnreachable6Type = 1;
constexpr quint8 PacketTooBig6Type = 2;
constexpr quint8 TimeExceeded6Type = 3;
constexpr quint8 ParameterProblem6Type = 4;
constexpr quint8 EchoRequest6Type = 128;
constexpr quint8 EchoReply6Type = 129;
constexpr int IPv6HeaderSize = 40;

// What a message of the family means for the request it answers.
enum class Meaning { EchoReply, TimeExceeded, Unreachable, None };
Meaning meaningOf(quint8 type, bool ipv6);
// An error that ends the wait for a request; redirects and source quenches only advise.
inline bool isFinalError(quint8 type, bool ipv6)
{
    const Meaning meaning = meaningOf(type, ipv6);
    return meaning == Meaning::TimeExceeded || meaning == Meaning::Unreachable;
}

// The request whose answer is awaited: everything an answer must repeat.
struct Request {
    PeerAddress target;
    quint16 identifier = 0;
    quint16 sequence = 0;
    QByteArray payload;
};

// An ICMP message found to answer the request: its type and code and who sent it.
struct Answer {
    quint8 type = 0;
    quint8 code = 0;
    PeerAddress from;
};

// Identifier and sequence of a request, or of the request an answer is about.
struct Key {
    quint16 identifier = 0;
    quint16 sequence = 0;
};

// Bytes that start the echo data of a request: a value of its own, so that answers to earlier
// requests and other programs' pings with the same identifier and sequence are told apart.
constexpr int TokenSize = 8;
QByteArray token(quint64 value);

quint16 checksum(const uchar* data, std::size_t size);
// An ICMPv6 request goes without its checksum: the kernel computes it over the IPv6 pseudo-header
// on both kinds of socket.
QByteArray echoRequest(quint16 identifier, quint16 sequence, const QByteArray& payload, bool ipv6 = false);

// An echo reply (ICMP header onwards) carrying the request's identifier, sequence and payload.
bool isEchoReplyTo(const uchar* icmp, std::size_t size, const Request& request);
// The request as quoted in an ICMP error (ICMP header onwards). Routers quote at least the
// header; whatever part of the payload they quote must be ours.
bool quotesRequest(const uchar* icmp, std::size_t size, const Request& request);
// A whole IPv4 packet read from a raw socket: an echo reply from the target or an ICMP error
// about the request. Anything else (other programs' traffic, damaged packets) gives nothing.
// Identifier and sequence of an echo message (ICMP header onwards): a reply, or a quoted request.
std::optional<Key> echoKey(const uchar* icmp, std::size_t size);
// The request a whole IPv4 packet from a raw socket may answer: the echo reply's own key, or that
// of the request an ICMP error quotes. Nothing for packets that cannot answer a request.
std::optional<Key> rawPacketKey(const uchar* packet, std::size_t size);
std::optional<Answer> matchRawPacket(const uchar* packet, std::size_t size, const Request& request);
// The same for an ICMPv6 raw socket, which hands over the ICMPv6 message without the IPv6 header
// (the sender comes with the message's address) and has checked its checksum already.
std::optional<Key> rawPacketKey6(const uchar* icmp, std::size_t size);
std::optional<Answer> matchRawPacket6(
    const uchar* icmp, std::size_t size, const PeerAddress& from, const Request& request);

} // namespace IcmpPacket
