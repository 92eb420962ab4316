#include "platform/icmp/IcmpBatch.h"

#include "platform/icmp/IcmpClient.h"
#include "platform/icmp/IcmpError.h"

#include <QRandomGenerator>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace
{

// Sequence numbers are the keys of the requests in flight.
constexpr int MostInFlight = std::numeric_limits<quint16>::max();
// How far sending may catch up after the thread was busy elsewhere; a loop that wakes every
// millisecond would otherwise never reach a rate above a thousand per second.
constexpr std::chrono::milliseconds CatchUp(10);
// Enough for the answers of several hundred milliseconds at thousands per second (the kernel
// accounts about two kilobytes per small packet), so that a busy moment drops none.
constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;
// Reads at most per collect, so that a flood of foreign ICMP cannot hold the caller; enough to
// empty a full receive buffer of answers.
constexpr int ReadsPerCollect = 65536;

IcmpBatch::Clock::duration intervalOf(int ratePerSecond)
{
    return std::chrono::duration_cast<IcmpBatch::Clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(ratePerSecond, 1)));
}

// A request to a neighbour whose link address is being looked up stays charged to the send
// buffer until the lookup ends, up to about three seconds for a dead host on the local network:
// room for two seconds of requests at the rate (the kernel doubles what is asked), within bounds.
int sendBufferFor(IcmpBatch::Clock::duration interval)
{
    constexpr double BytesPerRequest = 1024;
    const double perSecond = 1.0 / std::chrono::duration<double>(interval).count();
    return int(std::clamp(perSecond * 2 * BytesPerRequest, 256.0 * 1024, 16.0 * 1024 * 1024));
}

} // namespace

IcmpBatch::IcmpBatch(int parallel, int ratePerSecond)
    : FParallel(std::clamp(parallel, 1, MostInFlight))
    , FSendInterval(intervalOf(ratePerSecond))
    , FNextSend(Clock::now())
{
    QRandomGenerator* random = QRandomGenerator::system();
    for (FamilySocket& family : FFamilies)
        family.identifier = quint16(random->generate());
    FNextSequence = quint16(random->generate());
    FNextToken = random->generate64();
}

IcmpBatch::~IcmpBatch() = default;

bool IcmpBatch::canSend() const
{
    return int(FPending.size()) < FParallel && Clock::now() >= FNextSend;
}

int IcmpBatch::msUntilRateAllows() const
{
    const auto left = FNextSend - Clock::now();
    return left <= Clock::duration::zero() ? 0
                                           : int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool IcmpBatch::send(qint64 tag, const QString& host, int timeoutMs, const QByteArray& data)
{
    const QString name = host.trimmed();
    const PeerAddress address = IcmpClient::resolveHost(name);
    return send(tag, address, name, timeoutMs, data);
}

IcmpSocket& IcmpBatch::socketFor(const PeerAddress& address)
{
    FamilySocket& family = FFamilies[address.isIPv6() ? 1 : 0];
    if (family.socket)
        return *family.socket;
    if (!family.openError.empty())
        throw IcmpError(family.openError);
    try {
        family.socket = IcmpSocket::Open(address.family());
    } catch (const IcmpError& error) {
        family.openError
            = (address.isIPv6() ? "IPv6 devices are not pinged: " : "IPv4 devices are not pinged: ")
            + std::string(error.what());
        throw IcmpError(family.openError);
    }
    family.socket->setReceiveBuffer(ReceiveBufferBytes);
    family.socket->setSendBuffer(FSendBufferBytes > 0 ? FSendBufferBytes : sendBufferFor(FSendInterval));
    return *family.socket;
}

bool IcmpBatch::send(
    qint64 tag, const PeerAddress& address, const QString& host, int timeoutMs, const QByteArray& data)
{
    const Clock::time_point now = Clock::now();
    // A request that cannot go still takes its turn, so that a list of bad names or a kernel
    // without room cannot push the rate up.
    FNextSend = std::max(FNextSend, now - CatchUp) + FSendInterval;

    Pending pending;
    pending.tag = tag;
    pending.request.target = address;
    IcmpSocket& socket = socketFor(address);
    FamilySocket& family = FFamilies[address.isIPv6() ? 1 : 0];
    pending.request.identifier = family.identifier;
    pending.request.sequence = freeSequence();
    pending.request.payload = IcmpPacket::token(FNextToken++) + data;
    pending.sent = Clock::now();
    if (!socket.send(pending.request, host)) {
        FRefused = &socket;
        return false;
    }
    // On a datagram socket the kernel puts its own identifier into the request.
    family.identifier = socket.answerIdentifier(family.identifier, host);
    pending.request.identifier = family.identifier;
    pending.deadline = pending.sent + std::chrono::milliseconds(std::max(timeoutMs, 0));
    FPending.emplace(pending.request.sequence, std::move(pending));
    return true;
}

QString IcmpBatch::backPressureText() const
{
    return FRefused ? FRefused->backPressureText() : QString();
}

void IcmpBatch::setRate(int ratePerSecond)
{
    FSendInterval = intervalOf(ratePerSecond);
}

quint16 IcmpBatch::freeSequence()
{
    // There is always a free one: fewer than 65535 requests are in flight.
    while (FPending.count(FNextSequence))
        ++FNextSequence;
    return FNextSequence++;
}

std::vector<IcmpBatch::Outcome> IcmpBatch::collect(int waitMs)
{
    std::vector<Outcome> done;
    if (FPending.empty()) {
        // Nothing to wait for but the rate.
        if (waitMs > 0)
            ::poll(nullptr, 0, waitMs);
        return done;
    }
    Clock::time_point wake = Clock::now() + std::chrono::milliseconds(std::max(waitMs, 0));
    for (const auto& entry : FPending)
        wake = std::min(wake, entry.second.deadline);
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(wake - Clock::now()).count();
    pollfd waits[2] {};
    nfds_t open = 0;
    for (const FamilySocket& family : FFamilies)
        if (family.socket)
            waits[open++] = {family.socket->descriptor(), POLLIN, 0};
    if (::poll(waits, open, int(std::max<qint64>(left, 0))) < 0 && errno != EINTR)
        throw IcmpError(QStringLiteral("Cannot wait for echo replies: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno)))
                            .toStdString());

    // Everything waiting in the socket is read before any request is given up, so that an
    // answer that came in time is never counted late for having waited behind others.
    for (FamilySocket& family : FFamilies)
        if (family.socket)
            readAnswers(family, done);
    // What has not come by its time-out is not waited for any longer.
    const Clock::time_point now = Clock::now();
    for (auto it = FPending.begin(); it != FPending.end();) {
        if (now < it->second.deadline) {
            ++it;
            continue;
        }
        done.push_back({it->second.tag,
            IcmpSocket::replyOf(it->second.request.sequence, now - it->second.sent, nullptr)});
        it = FPending.erase(it);
    }
    return done;
}

void IcmpBatch::readAnswers(FamilySocket& family, std::vector<Outcome>& done)
{
    // Both families share the sequence numbers: a request of the other family is no match.
    const bool ipv6 = family.socket->isIPv6();
    const IcmpSocket::Lookup lookup
        = [this, &family, ipv6](IcmpPacket::Key key) -> const IcmpPacket::Request* {
        if (key.identifier != family.identifier)
            return nullptr;
        const auto it = FPending.find(key.sequence);
        return it == FPending.end() || it->second.request.target.isIPv6() != ipv6 ? nullptr
                                                                                  : &it->second.request;
    };
    const std::vector<IcmpSocket::Match> found
        = family.socket->readMatching(lookup, QStringLiteral("the devices pinged"), ReadsPerCollect);
    // Keys first: the matches point into the requests that are erased below.
    struct Arrived {
        quint16 sequence = 0;
        IcmpPacket::Answer answer;
        Clock::time_point at;
    };
    std::vector<Arrived> answers;
    answers.reserve(found.size());
    for (const IcmpSocket::Match& match : found)
        answers.push_back({match.request->sequence, match.answer, match.arrived});
    for (const Arrived& arrived : answers) {
        const auto it = FPending.find(arrived.sequence);
        // A second answer to the same request (a duplicate) finds it gone.
        if (it == FPending.end())
            continue;
        const Pending& pending = it->second;
        // Judged by when the answer came, not by when this thread got round to reading it.
        const Clock::time_point at = std::max(arrived.at, pending.sent);
        // Late is the same as never.
        const bool inTime = at <= pending.deadline;
        done.push_back({pending.tag,
            IcmpSocket::replyOf(
                pending.request.sequence, at - pending.sent, inTime ? &arrived.answer : nullptr)});
        FPending.erase(it);
    }
}

IcmpSocketKind IcmpBatch::socketKind() const
{
    return FFamilies[0].socket ? socketKind(false) : socketKind(true);
}

IcmpSocketKind IcmpBatch::socketKind(bool ipv6) const
{
    const FamilySocket& family = FFamilies[ipv6 ? 1 : 0];
    return family.socket ? family.socket->kind() : IcmpSocketKind::None;
}
