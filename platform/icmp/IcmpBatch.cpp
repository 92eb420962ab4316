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

IcmpBatch::Clock::duration IntervalOf(int ratePerSecond)
{
    return std::chrono::duration_cast<IcmpBatch::Clock::duration>(
        std::chrono::duration<double>(1.0 / std::max(ratePerSecond, 1)));
}

// A request to a neighbour whose link address is being looked up stays charged to the send
// buffer until the lookup ends, up to about three seconds for a dead host on the local network:
// room for two seconds of requests at the rate (the kernel doubles what is asked), within bounds.
int SendBufferFor(IcmpBatch::Clock::duration interval)
{
    constexpr double BytesPerRequest = 1024;
    const double perSecond = 1.0 / std::chrono::duration<double>(interval).count();
    return int(std::clamp(perSecond * 2 * BytesPerRequest, 256.0 * 1024, 16.0 * 1024 * 1024));
}

} // namespace

IcmpBatch::IcmpBatch(int parallel, int ratePerSecond)
    : FParallel(std::clamp(parallel, 1, MostInFlight))
    , FSendInterval(IntervalOf(ratePerSecond))
    , FNextSend(Clock::now())
{
    QRandomGenerator* random = QRandomGenerator::system();
    FIdentifier = quint16(random->generate());
    FNextSequence = quint16(random->generate());
    FNextToken = random->generate64();
}

IcmpBatch::~IcmpBatch() = default;

bool IcmpBatch::CanSend() const
{
    return int(FPending.size()) < FParallel && Clock::now() >= FNextSend;
}

int IcmpBatch::MsUntilRateAllows() const
{
    const auto left = FNextSend - Clock::now();
    return left <= Clock::duration::zero() ? 0
                                           : int(std::chrono::ceil<std::chrono::milliseconds>(left).count());
}

bool IcmpBatch::Send(qint64 tag, const QString& host, int timeoutMs, const QByteArray& data)
{
    const QString name = host.trimmed();
    const quint32 address = IcmpClient::ResolveHost(name);
    return Send(tag, address, name, timeoutMs, data);
}

bool IcmpBatch::Send(qint64 tag, quint32 address, const QString& host, int timeoutMs, const QByteArray& data)
{
    const Clock::time_point now = Clock::now();
    // A request that cannot go still takes its turn, so that a list of bad names or a kernel
    // without room cannot push the rate up.
    FNextSend = std::max(FNextSend, now - CatchUp) + FSendInterval;

    Pending pending;
    pending.tag = tag;
    pending.request.target = address;
    if (!FSocket) {
        FSocket = IcmpSocket::Open();
        FSocket->SetReceiveBuffer(ReceiveBufferBytes);
        FSocket->SetSendBuffer(FSendBufferBytes > 0 ? FSendBufferBytes : SendBufferFor(FSendInterval));
    }
    pending.request.identifier = FIdentifier;
    pending.request.sequence = FreeSequence();
    pending.request.payload = IcmpPacket::Token(FNextToken++) + data;
    pending.sent = Clock::now();
    if (!FSocket->Send(pending.request, host))
        return false;
    // On a datagram socket the kernel puts its own identifier into the request.
    FIdentifier = FSocket->AnswerIdentifier(FIdentifier, host);
    pending.request.identifier = FIdentifier;
    pending.deadline = pending.sent + std::chrono::milliseconds(std::max(timeoutMs, 0));
    FPending.emplace(pending.request.sequence, std::move(pending));
    return true;
}

QString IcmpBatch::BackPressureText() const
{
    return FSocket ? FSocket->BackPressureText() : QString();
}

void IcmpBatch::SetRate(int ratePerSecond)
{
    FSendInterval = IntervalOf(ratePerSecond);
}

quint16 IcmpBatch::FreeSequence()
{
    // There is always a free one: fewer than 65535 requests are in flight.
    while (FPending.count(FNextSequence))
        ++FNextSequence;
    return FNextSequence++;
}

std::vector<IcmpBatch::Outcome> IcmpBatch::Collect(int waitMs)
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
    pollfd wait {FSocket->descriptor(), POLLIN, 0};
    if (::poll(&wait, 1, int(std::max<qint64>(left, 0))) < 0 && errno != EINTR)
        throw IcmpError(QStringLiteral("Cannot wait for echo replies: %1")
                            .arg(QString::fromLocal8Bit(std::strerror(errno)))
                            .toStdString());

    // Everything waiting in the socket is read before any request is given up, so that an
    // answer that came in time is never counted late for having waited behind others.
    ReadAnswers(done);
    // What has not come by its time-out is not waited for any longer.
    const Clock::time_point now = Clock::now();
    for (auto it = FPending.begin(); it != FPending.end();) {
        if (now < it->second.deadline) {
            ++it;
            continue;
        }
        done.push_back({it->second.tag,
            IcmpSocket::ReplyOf(it->second.request.sequence, now - it->second.sent, nullptr)});
        it = FPending.erase(it);
    }
    return done;
}

void IcmpBatch::ReadAnswers(std::vector<Outcome>& done)
{
    const IcmpSocket::Lookup lookup = [this](IcmpPacket::Key key) -> const IcmpPacket::Request* {
        if (key.identifier != FIdentifier)
            return nullptr;
        const auto it = FPending.find(key.sequence);
        return it == FPending.end() ? nullptr : &it->second.request;
    };
    const std::vector<IcmpSocket::Match> found
        = FSocket->ReadMatching(lookup, QStringLiteral("the devices pinged"), ReadsPerCollect);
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
            IcmpSocket::ReplyOf(
                pending.request.sequence, at - pending.sent, inTime ? &arrived.answer : nullptr)});
        FPending.erase(it);
    }
}

IcmpSocketKind IcmpBatch::socketKind() const
{
    return FSocket ? FSocket->kind() : IcmpSocketKind::None;
}
