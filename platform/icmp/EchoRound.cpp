#include "platform/icmp/EchoRound.h"

#include "platform/icmp/HostAddress.h"
#include "platform/icmp/IcmpError.h"

#include <QDeadlineTimer>

#include <algorithm>

namespace
{

// The slowest pace back-pressure brings the round down to, in requests per second.
constexpr double SlowestRate = 20;
// Each request the kernel takes speeds the round up by this factor, back to the rate asked for.
constexpr double Recovery = 1.03;
// How often names being looked up are looked at while nothing else wakes the round.
constexpr int LookupPollMs = 10;

} // namespace

EchoRound::EchoRound(int parallel, int ratePerSecond, Limits limits)
    : FLimits(limits)
    , FBatch(parallel, ratePerSecond)
    , FResolver(limits.resolveTime, limits.family)
    , FFullRate(std::max(ratePerSecond, 1))
    , FRate(FFullRate)
{
    FBatch.setSendBuffer(limits.sendBufferBytes);
}

EchoRound::~EchoRound() = default;

void EchoRound::add(qint64 tag, const QString& host, int timeoutMs)
{
    Request request {tag, HostAddress::trimmed(host), timeoutMs, {}, std::nullopt};
    // A dotted address is answered at once; a name's lookup starts now and is taken on a step.
    if (!placed(request, FResolver.lookup(request.host)))
        FLookingUp.push_back(std::move(request));
}

bool EchoRound::finished() const
{
    return FReady.empty() && FLookingUp.empty() && FBatch.inFlight() == 0 && FEnded.empty();
}

int EchoRound::nextTimeoutMs() const
{
    return FReady.empty() ? 0 : FReady.front().timeoutMs;
}

std::vector<EchoRound::Outcome> EchoRound::step(int waitMs)
{
    const QDeadlineTimer deadline(std::max(waitMs, 0));
    for (;;) {
        takeLookups();
        sendReady();
        for (const IcmpBatch::Outcome& done : FBatch.collect(collectWaitMs(int(deadline.remainingTime()))))
            FEnded.push_back({done.tag, done.reply, Failure::None, QString()});
        // While only names are awaited the caller gets its turn at once, whatever it waits for.
        const bool onlyLookups = FReady.empty() && FBatch.inFlight() == 0;
        if (!FEnded.empty() || deadline.hasExpired() || onlyLookups)
            break;
    }
    std::vector<Outcome> ended;
    ended.swap(FEnded);
    return ended;
}

void EchoRound::takeLookups()
{
    for (auto it = FLookingUp.begin(); it != FLookingUp.end();) {
        if (placed(*it, FResolver.lookup(it->host)))
            it = FLookingUp.erase(it);
        else
            ++it;
    }
}

bool EchoRound::placed(Request& request, const HostResolver::Answer& answer)
{
    if (answer.state == HostResolver::Answer::Waiting)
        return false;
    if (answer.state == HostResolver::Answer::Resolved) {
        request.address = answer.address;
        FReady.push_back(std::move(request));
    } else {
        end(request, Failure::NotResolved, answer.error);
    }
    return true;
}

void EchoRound::sendReady()
{
    while (!FReady.empty() && FBatch.canSend()) {
        Request& request = FReady.front();
        try {
            if (!FBatch.send(request.tag, request.address, request.host, request.timeoutMs)) {
                // The kernel has no room now: the request stays first in line, and the round
                // waits and reads answers before it tries again, slower.
                const Clock::time_point now = Clock::now();
                if (!request.firstRefused)
                    request.firstRefused = now;
                slowDown();
                if (now - *request.firstRefused < FLimits.sendTime)
                    return;
                end(request, Failure::NotSent,
                    QStringLiteral(
                        "Cannot send the echo request to %1: %2 (the system took no request for %3 ms)")
                        .arg(request.host, FBatch.backPressureText())
                        .arg(FLimits.sendTime.count()));
            } else {
                speedUp();
            }
        } catch (const IcmpError& error) {
            end(request, Failure::NotSent, QString::fromUtf8(error.what()));
        }
        FReady.pop_front();
    }
}

void EchoRound::slowDown()
{
    FRate = std::max(FRate / 2, std::min(SlowestRate, FFullRate));
    FBatch.setRate(int(FRate));
}

void EchoRound::speedUp()
{
    if (FRate >= FFullRate)
        return;
    FRate = std::min(FRate * Recovery + 1, FFullRate);
    FBatch.setRate(int(FRate));
}

int EchoRound::collectWaitMs(int waitMs) const
{
    int wait = std::max(waitMs, 0);
    // The next request may go before then.
    if (!FReady.empty() && FBatch.inFlight() < FBatch.parallel())
        wait = std::min(wait, FBatch.msUntilRateAllows());
    if (!FLookingUp.empty())
        wait = std::min(wait, LookupPollMs);
    return wait;
}

void EchoRound::end(const Request& request, Failure failure, const QString& error)
{
    Outcome outcome;
    outcome.tag = request.tag;
    outcome.failure = failure;
    outcome.error = error;
    FEnded.push_back(std::move(outcome));
}
