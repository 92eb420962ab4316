#include "platform/icmp/IcmpSocket.h"

#include "platform/icmp/IcmpError.h"

#include <QFile>

#include <algorithm>
#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <linux/errqueue.h>
#include <netinet/icmp6.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>
#include <vector>

namespace
{

using Clock = std::chrono::steady_clock;

// ICMP_FILTER of <linux/icmp.h>, which clashes with the glibc network headers.
constexpr int IcmpFilterOption = 1;
// Reads per wake-up, so that a flood of foreign ICMP cannot hold the wait past its deadline.
constexpr int MaxReadsPerWake = 256;
constexpr std::size_t BufferSize = 65536;

QString errorText(int error)
{
    return QString::fromStdString(std::generic_category().message(error));
}

QString executablePath()
{
    const QString path = QFile::symLinkTarget(QStringLiteral("/proc/self/exe"));
    return path.isEmpty() ? QStringLiteral("<program>") : path;
}

// Error numbers a datagram ICMP socket reports once for an ICMP error that also went into its
// error queue; they say nothing about the socket itself.
bool isReportedIcmpError(int error)
{
    switch (error) {
    case ENETUNREACH:
    case EHOSTUNREACH:
    case ENOPROTOOPT:
    case ECONNREFUSED:
    case EMSGSIZE:
    case EOPNOTSUPP:
    case EHOSTDOWN:
    case ENONET:
    case EACCES:
    case EPROTO:
    case EREMOTEIO:
        return true;
    default:
        return false;
    }
}

// Errors of a send that say the kernel has no room for the request just now: a send buffer full
// of requests that wait for their neighbour's link address, or a full neighbour table.
bool isBackPressure(int error)
{
    return error == EAGAIN || error == EWOULDBLOCK || error == ENOBUFS || error == ENOMEM;
}

[[noreturn]] void throwCannotOpen(int family, int datagramError, int rawError)
{
    const QString protocol = family == AF_INET6 ? QStringLiteral("ICMPv6") : QStringLiteral("ICMP");
    if (datagramError == EAFNOSUPPORT && rawError == EAFNOSUPPORT)
        throw IcmpError(QStringLiteral("Cannot open an %1 socket: this system has IPv6 turned off (%2)")
                            .arg(protocol, errorText(rawError))
                            .toStdString());
    // The one group range of net.ipv4 allows the datagram sockets of both families.
    throw IcmpError(
        QStringLiteral("Cannot open an %1 socket: unprivileged %1 sockets are not allowed for the groups of "
                       "this process (%2) and a raw %1 socket needs root or the CAP_NET_RAW capability (%3). "
                       "Allow one of them as root: sysctl -w net.ipv4.ping_group_range=\"0 2147483647\" "
                       "(add it to /etc/sysctl.d to keep it) or setcap cap_net_raw+ep %4")
            .arg(protocol, errorText(datagramError), errorText(rawError), executablePath())
            .toStdString());
}

// The parts of the socket API that differ between the families.
struct FamilyOptions {
    int level;
    int protocol;
    int receiveErrors;
    quint8 errorOrigin;
};

FamilyOptions optionsOf(int family)
{
    if (family == AF_INET6)
        return {IPPROTO_IPV6, IPPROTO_ICMPV6, IPV6_RECVERR, SO_EE_ORIGIN_ICMP6};
    return {IPPROTO_IP, IPPROTO_ICMP, IP_RECVERR, SO_EE_ORIGIN_ICMP};
}

// A raw socket gets a copy of every ICMP packet the host receives; let through only the types
// that can answer a request (for ICMPv6 that keeps out neighbour discovery). Without the filter
// the matching still holds, only slower.
void filterRawSocket(int fd, int family)
{
    if (family == AF_INET6) {
        icmp6_filter filter;
        ICMP6_FILTER_SETBLOCKALL(&filter);
        for (const quint8 type : {IcmpPacket::EchoReply6Type, IcmpPacket::DestinationUnreachable6Type,
                 IcmpPacket::PacketTooBig6Type, IcmpPacket::TimeExceeded6Type,
                 IcmpPacket::ParameterProblem6Type})
            ICMP6_FILTER_SETPASS(type, &filter);
        ::setsockopt(fd, IPPROTO_ICMPV6, ICMP6_FILTER, &filter, sizeof filter);
        return;
    }
    const quint32 blocked
        = ~((1u << IcmpPacket::EchoReplyType) | (1u << IcmpPacket::DestinationUnreachableType)
            | (1u << IcmpPacket::TimeExceededType) | (1u << IcmpPacket::ParameterProblemType));
    ::setsockopt(fd, SOL_RAW, IcmpFilterOption, &blocked, sizeof blocked);
}

// The steady-clock time of the kernel's receive time stamp (wall clock) of a message, or now when
// the message carries none. Never later than now, so a wall clock set back cannot make an answer
// look as if it came after it was read.
Clock::time_point arrivalTime(msghdr& message, Clock::time_point now)
{
    for (cmsghdr* item = CMSG_FIRSTHDR(&message); item; item = CMSG_NXTHDR(&message, item)) {
        if (item->cmsg_level != SOL_SOCKET || item->cmsg_type != SCM_TIMESTAMPNS)
            continue;
        timespec stamp {};
        std::memcpy(&stamp, CMSG_DATA(item), sizeof stamp);
        const auto received = std::chrono::system_clock::time_point(
            std::chrono::duration_cast<std::chrono::system_clock::duration>(
                std::chrono::seconds(stamp.tv_sec) + std::chrono::nanoseconds(stamp.tv_nsec)));
        const auto age = std::chrono::system_clock::now() - received;
        if (age <= std::chrono::system_clock::duration::zero())
            return now;
        return now - std::chrono::duration_cast<Clock::duration>(age);
    }
    return now;
}

// Room for one message read with recvmsg: its data in the buffer, the address it names (the
// sender, or for an error the request's destination) and its control data (receive time, error).
struct Message {
    explicit Message(std::vector<uchar>& buffer)
        : data {buffer.data(), buffer.size()}
    {
        header.msg_name = &address;
        header.msg_namelen = sizeof address;
        header.msg_iov = &data;
        header.msg_iovlen = 1;
        header.msg_control = control;
        header.msg_controllen = sizeof control;
    }
    Message(const Message&) = delete;
    Message& operator=(const Message&) = delete;

    sockaddr_storage address {};
    iovec data;
    alignas(cmsghdr) char control[512];
    msghdr header {};
};

std::vector<uchar>& Buffer()
{
    thread_local std::vector<uchar> buffer(BufferSize);
    return buffer;
}

} // namespace

std::unique_ptr<IcmpSocket> IcmpSocket::Open(int family)
{
    const FamilyOptions options = optionsOf(family);
    int fd = ::socket(family, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, options.protocol);
    if (fd >= 0) {
        // ICMP errors about our requests go to the error queue instead of being dropped.
        const int on = 1;
        if (::setsockopt(fd, options.level, options.receiveErrors, &on, sizeof on) != 0) {
            const int error = errno;
            ::close(fd);
            throw IcmpError(QStringLiteral("Cannot enable ICMP error reports on the ICMP socket: %1")
                                .arg(errorText(error))
                                .toStdString());
        }
        return std::unique_ptr<IcmpSocket>(new IcmpSocket(fd, IcmpSocketKind::Datagram, family));
    }
    const int datagramError = errno;

    // The kernel computes and checks the checksum of every ICMPv6 raw socket itself.
    fd = ::socket(family, SOCK_RAW | SOCK_NONBLOCK | SOCK_CLOEXEC, options.protocol);
    if (fd < 0)
        throwCannotOpen(family, datagramError, errno);
    filterRawSocket(fd, family);
    return std::unique_ptr<IcmpSocket>(new IcmpSocket(fd, IcmpSocketKind::Raw, family));
}

IcmpSocket::IcmpSocket(int fd, IcmpSocketKind kind, int family)
    : FSocket(fd)
    , FKind(kind)
    , FFamily(family)
{
    // Receive time stamps, so that an answer read late is still judged by when it came. Without
    // them (and for a moment after the first such socket of the system opens, while the kernel
    // turns stamping on) an answer counts from when it is read.
    const int on = 1;
    ::setsockopt(FSocket, SOL_SOCKET, SO_TIMESTAMPNS, &on, sizeof on);
}

IcmpSocket::~IcmpSocket()
{
    ::close(FSocket);
}

IcmpReply IcmpSocket::exchange(IcmpPacket::Request request, const QString& host, int timeoutMs)
{
    drain();
    Clock::time_point sent = Clock::now();
    const Clock::time_point deadline = sent + std::chrono::milliseconds(std::max(timeoutMs, 0));
    // A kernel without room for the request now may have it a moment later; the round trip
    // counts from the try that went out.
    while (!send(request, host)) {
        if (Clock::now() >= deadline)
            throw IcmpError(QStringLiteral("Cannot send the echo request to %1: %2")
                                .arg(host, backPressureText())
                                .toStdString());
        ::poll(nullptr, 0, 5);
        sent = Clock::now();
    }
    request.identifier = answerIdentifier(request.identifier, host);
    const Lookup only = [&request](IcmpPacket::Key key) {
        return key.identifier == request.identifier && key.sequence == request.sequence ? &request : nullptr;
    };

    std::optional<IcmpPacket::Answer> answer;
    Clock::time_point arrived;
    for (;;) {
        const std::vector<Match> found = readMatching(only, host, MaxReadsPerWake);
        if (!found.empty()) {
            answer = found.front().answer;
            // The kernel's receive time, not when this thread got round to reading it.
            arrived = std::max(found.front().arrived, sent);
        }
        const Clock::time_point now = Clock::now();
        if (answer || now >= deadline)
            break;
        pollfd wait {FSocket, POLLIN, 0};
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now).count();
        if (::poll(&wait, 1, int(left)) < 0 && errno != EINTR)
            throw IcmpError(QStringLiteral("Cannot receive the echo reply from %1: %2")
                                .arg(host, errorText(errno))
                                .toStdString());
    }

    return replyOf(request.sequence, (answer ? arrived : Clock::now()) - sent, answer ? &*answer : nullptr);
}

IcmpReply IcmpSocket::replyOf(quint16 sequence, Clock::duration roundTrip, const IcmpPacket::Answer* answer)
{
    IcmpReply reply;
    reply.sequence = sequence;
    reply.roundTripMs = std::chrono::duration<double, std::milli>(
        std::chrono::duration_cast<std::chrono::microseconds>(roundTrip))
                            .count();
    if (!answer)
        return reply;
    reply.fromAddress = answer->from.text();
    switch (IcmpPacket::meaningOf(answer->type, answer->from.isIPv6())) {
    case IcmpPacket::Meaning::EchoReply:
        reply.status = IcmpReply::EchoReply;
        break;
    case IcmpPacket::Meaning::TimeExceeded:
        reply.status = IcmpReply::TimeExceeded;
        break;
    default:
        reply.status = IcmpReply::DestinationUnreachable;
        break;
    }
    return reply;
}

// Throws away answers still queued from earlier requests, so that the wait starts clean.
void IcmpSocket::drain()
{
    std::vector<uchar>& buffer = Buffer();
    for (int i = 0; i < MaxReadsPerWake; ++i) {
        if (::recv(FSocket, buffer.data(), buffer.size(), MSG_DONTWAIT) < 0
            && (errno != EINTR && !(FKind == IcmpSocketKind::Datagram && isReportedIcmpError(errno))))
            break;
    }
    if (FKind != IcmpSocketKind::Datagram)
        return;
    for (int i = 0; i < MaxReadsPerWake; ++i) {
        Message received(buffer);
        if (::recvmsg(FSocket, &received.header, MSG_ERRQUEUE | MSG_DONTWAIT) < 0 && errno != EINTR)
            break;
    }
    clearPendingError();
}

bool IcmpSocket::send(const IcmpPacket::Request& request, const QString& host)
{
    if (request.target.family() != FFamily)
        throw IcmpError(
            QStringLiteral("Cannot send the echo request to %1: the socket is of the other address family")
                .arg(host)
                .toStdString());
    const QByteArray packet
        = IcmpPacket::echoRequest(request.identifier, request.sequence, request.payload, isIPv6());
    sockaddr_storage target {};
    const socklen_t targetSize = request.target.toSockaddr(target);
    // An ICMP error about an earlier request (a neighbour that never answered its address
    // lookup, say) leaves a socket error that the next send reports and clears; that error is
    // not this request's, so the send is tried once more.
    int tries = FKind == IcmpSocketKind::Datagram ? 2 : 1;
    for (;;) {
        const ssize_t sent = ::sendto(FSocket, packet.constData(), std::size_t(packet.size()), 0,
            reinterpret_cast<const sockaddr*>(&target), targetSize);
        if (sent == packet.size())
            return true;
        if (sent >= 0)
            throw IcmpError(
                QStringLiteral("Cannot send the echo request to %1: only %2 of %3 bytes were sent")
                    .arg(host)
                    .arg(sent)
                    .arg(packet.size())
                    .toStdString());
        const int error = errno;
        if (error == EINTR)
            continue;
        if (isBackPressure(error)) {
            FBackPressure = error;
            return false;
        }
        if (--tries > 0 && isReportedIcmpError(error))
            continue;
        throw IcmpError(QStringLiteral("Cannot send the echo request to %1: %2")
                            .arg(host, errorText(error))
                            .toStdString());
    }
}

QString IcmpSocket::backPressureText() const
{
    return errorText(FBackPressure);
}

// The identifier the kernel gave the datagram socket when it first sent; it stays for the
// socket's life.
quint16 IcmpSocket::socketIdentifier(const QString& host) const
{
    sockaddr_storage local {};
    socklen_t size = sizeof local;
    if (::getsockname(FSocket, reinterpret_cast<sockaddr*>(&local), &size) != 0)
        throw IcmpError(QStringLiteral("Cannot read the identifier of the ICMP socket for %1: %2")
                            .arg(host, errorText(errno))
                            .toStdString());
    if (local.ss_family == AF_INET6)
        return ntohs(reinterpret_cast<const sockaddr_in6*>(&local)->sin6_port);
    return ntohs(reinterpret_cast<const sockaddr_in*>(&local)->sin_port);
}

quint16 IcmpSocket::answerIdentifier(quint16 requested, const QString& host)
{
    if (FKind != IcmpSocketKind::Datagram)
        return requested;
    if (!FIdentifier)
        FIdentifier = socketIdentifier(host);
    return *FIdentifier;
}

void IcmpSocket::setReceiveBuffer(int bytes)
{
    // The forced size passes the system's limit where the process may (CAP_NET_ADMIN); otherwise
    // the limit caps the ordinary request.
    if (::setsockopt(FSocket, SOL_SOCKET, SO_RCVBUFFORCE, &bytes, sizeof bytes) != 0)
        ::setsockopt(FSocket, SOL_SOCKET, SO_RCVBUF, &bytes, sizeof bytes);
}

void IcmpSocket::setSendBuffer(int bytes)
{
    if (::setsockopt(FSocket, SOL_SOCKET, SO_SNDBUFFORCE, &bytes, sizeof bytes) != 0)
        ::setsockopt(FSocket, SOL_SOCKET, SO_SNDBUF, &bytes, sizeof bytes);
}

std::vector<IcmpSocket::Match> IcmpSocket::readMatching(
    const Lookup& lookup, const QString& host, int maxReads)
{
    std::vector<Match> found;
    if (FKind == IcmpSocketKind::Datagram)
        readErrorQueue(lookup, found, maxReads);
    std::vector<uchar>& buffer = Buffer();
    for (int i = 0; i < maxReads; ++i) {
        Message received(buffer);
        msghdr& message = received.header;
        const ssize_t size = ::recvmsg(FSocket, &message, MSG_DONTWAIT);
        if (size < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK)
                break;
            if (errno == EINTR)
                continue;
            if (FKind == IcmpSocketKind::Datagram && isReportedIcmpError(errno)) {
                readErrorQueue(lookup, found, maxReads);
                continue;
            }
            throw IcmpError(QStringLiteral("Cannot receive the echo reply from %1: %2")
                                .arg(host, errorText(errno))
                                .toStdString());
        }
        const PeerAddress from
            = PeerAddress::fromSockaddr(reinterpret_cast<const sockaddr*>(&received.address));
        if (FKind == IcmpSocketKind::Raw && isIPv6()) {
            const auto key = IcmpPacket::rawPacketKey6(buffer.data(), std::size_t(size));
            const IcmpPacket::Request* request = key ? lookup(*key) : nullptr;
            if (!request)
                continue;
            if (auto answer = IcmpPacket::matchRawPacket6(buffer.data(), std::size_t(size), from, *request))
                found.push_back({request, *answer, arrivalTime(message, Clock::now())});
        } else if (FKind == IcmpSocketKind::Raw) {
            const auto key = IcmpPacket::rawPacketKey(buffer.data(), std::size_t(size));
            const IcmpPacket::Request* request = key ? lookup(*key) : nullptr;
            if (!request)
                continue;
            if (auto answer = IcmpPacket::matchRawPacket(buffer.data(), std::size_t(size), *request))
                found.push_back({request, *answer, arrivalTime(message, Clock::now())});
        } else {
            const auto key = IcmpPacket::echoKey(buffer.data(), std::size_t(size));
            const IcmpPacket::Request* request = key ? lookup(*key) : nullptr;
            if (request && request->target.sameHost(from)
                && IcmpPacket::isEchoReplyTo(buffer.data(), std::size_t(size), *request))
                found.push_back({request, IcmpPacket::Answer {buffer[0], 0, request->target},
                    arrivalTime(message, Clock::now())});
        }
    }
    return found;
}

// ICMP errors reach a datagram socket through its error queue: the quoted request as data, the
// original destination as address and the reporting router as offender.
void IcmpSocket::readErrorQueue(const Lookup& lookup, std::vector<Match>& found, int maxReads)
{
    const FamilyOptions options = optionsOf(FFamily);
    std::vector<uchar>& buffer = Buffer();
    for (int i = 0; i < maxReads; ++i) {
        Message received(buffer);
        msghdr& message = received.header;
        const ssize_t size = ::recvmsg(FSocket, &message, MSG_ERRQUEUE | MSG_DONTWAIT);
        if (size < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        const sock_extended_err* error = nullptr;
        for (cmsghdr* item = CMSG_FIRSTHDR(&message); item; item = CMSG_NXTHDR(&message, item)) {
            if (item->cmsg_level == options.level && item->cmsg_type == options.receiveErrors)
                error = reinterpret_cast<const sock_extended_err*>(CMSG_DATA(item));
        }
        if (!error || error->ee_origin != options.errorOrigin
            || !IcmpPacket::isFinalError(error->ee_type, isIPv6()))
            continue;
        const auto key = IcmpPacket::echoKey(buffer.data(), std::size_t(size));
        const IcmpPacket::Request* request = key ? lookup(*key) : nullptr;
        const PeerAddress destination
            = PeerAddress::fromSockaddr(reinterpret_cast<const sockaddr*>(&received.address));
        if (!request || !request->target.sameHost(destination)
            || !IcmpPacket::quotesRequest(buffer.data(), std::size_t(size), *request))
            continue;
        const auto* offender = SO_EE_OFFENDER(error);
        const PeerAddress from
            = offender->sa_family == FFamily ? PeerAddress::fromSockaddr(offender) : request->target;
        found.push_back({request, IcmpPacket::Answer {error->ee_type, error->ee_code, from},
            arrivalTime(message, Clock::now())});
    }
    clearPendingError();
}

// An ICMP error also leaves a pending socket error that would keep poll() reporting POLLERR.
void IcmpSocket::clearPendingError()
{
    int error = 0;
    socklen_t size = sizeof error;
    ::getsockopt(FSocket, SOL_SOCKET, SO_ERROR, &error, &size);
}
