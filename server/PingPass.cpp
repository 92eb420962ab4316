#include "server/PingPass.h"

#include "common/DayCount.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"

#include <QDeadlineTimer>

#include <algorithm>
#include <limits>

namespace
{

// PingInterval in seconds, read in 64 bits so that a huge value cannot wrap round to a small or
// negative one: anything beyond the largest 32-bit interval (68 years) counts as that.
int PingIntervalOf(const DbQuery& query)
{
    constexpr qint64 Longest = std::numeric_limits<qint32>::max();
    const QVariant value = query.value(QStringLiteral("PingInterval"));
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double seconds = value.toDouble();
        return seconds >= double(Longest) ? int(Longest) : seconds > 0 ? int(seconds) : 0;
    }
    return int(std::clamp<qint64>(value.toLongLong(), 0, Longest));
}

// How long the device's answer is waited for: 100 ms, 500 ms for a device that may be slow.
int AnswerWaitOf(const DbQuery& query)
{
    return query.asInteger(QStringLiteral("AcceptSlow")) > 0 ? 500 : 100;
}

} // namespace

PingPass::PingPass(DbConnection& connection, Owner owner)
    : FOwner(std::move(owner))
    , FWriter(connection)
    , FHistory(connection, [this](const QString& text) { FOwner.writeDetail(text); })
{
}

std::vector<PingPass::Due> PingPass::ReadDue(DbQuery& due)
{
    std::vector<Due> devices;
    devices.reserve(std::size_t(std::max(due.recordCount(), 0)));
    for (; !due.eof(); due.next())
        devices.push_back({due.value(QStringLiteral("AutoInc")).toLongLong(), PingIntervalOf(due),
            due.asString(QStringLiteral("IPAddress")), AnswerWaitOf(due)});
    due.close();
    return devices;
}

void PingPass::run(DbQuery& due, double pingTime, const PulsarSettings::Pace& pace)
{
    // Longest time between two rounds of serving control messages and reading answers when
    // many requests are in flight; one at a time, each request is waited for to its end.
    constexpr int PollMs = 10;
    constexpr int OneRequestMs = 1000;
    FPingTime = pingTime;
    FCommitFailed = false;
    const std::vector<Due> devices = ReadDue(due);
    FHistory.begin(pingTime);
    const bool parallel = pace.isParallel();
    EchoRound Pinger(parallel ? pace.parallel : 1, parallel ? pace.rate : PulsarSettings::MostRate, {});
    for (std::size_t i = 0; i < devices.size(); ++i)
        Pinger.Add(qint64(i), devices[i].host, devices[i].wait);

    PassFailures failures;
    while (!Pinger.Finished()) {
        // The rows so far go in before the next wait would keep them from readers too long.
        if (FWriter.due(parallel ? PollMs : Pinger.NextTimeoutMs()) && !CommitRows())
            return;
        std::vector<EchoRound::Outcome> ended;
        try {
            ended = Pinger.Step(parallel ? PollMs : OneRequestMs);
        } catch (const std::exception& error) {
            // The socket failed: the devices still waiting for an answer and those not tried
            // yet are due again in the next pass.
            FOwner.showStatus(QStringLiteral("Pinger: ") + QString::fromUtf8(error.what()));
            break;
        }
        for (const EchoRound::Outcome& outcome : ended)
            PingerReply(devices[std::size_t(outcome.tag)], outcome, failures);
        // Control messages and the tray menu are served while the answers come.
        FOwner.serveMessages();
        if (FOwner.interrupted(false))
            break;
    }
    const QString summary = failures.summary();
    if (!summary.isEmpty())
        FOwner.showStatus(summary);
    if (CommitRows())
        FHistory.prune();
}

void PingPass::PingerReply(const Due& device, const EchoRound::Outcome& outcome, PassFailures& failures)
{
    if (outcome.failure != EchoRound::Failure::None) {
        const QString status = QStringLiteral("Pinger: ") + outcome.error;
        if (failures.add(outcome.failure, device.host, outcome.error))
            FOwner.showStatus(status);
        else
            FOwner.writeDetail(status);
    }
    const bool answered
        = outcome.failure == EchoRound::Failure::None && outcome.reply.status == IcmpReply::EchoReply;
    FWriter.add(device.key, FPingTime, AddSeconds(FPingTime, device.interval),
        answered ? std::optional(FPingTime) : std::nullopt);
    if (outcome.failure == EchoRound::Failure::None)
        FHistory.add(device.key, answered ? std::optional(outcome.reply.roundTripMs) : std::nullopt);
}

void PingPass::FlushRows()
{
    // The history is kept until the whole batch is in: a refused batch is tried again with both.
    FWriter.flush([this] { FHistory.write(); });
    FHistory.clear();
}

bool PingPass::CommitRows()
{
    try {
        FlushRows();
        return true;
    } catch (const DbError& error) {
        // Reported as a failed post and tried once more. The wait may have been on a locked
        // database: a stop, close or signal that came meanwhile is served first, not after a
        // second such wait.
        FOwner.showStatus(QStringLiteral("Pinger: ") + QString::fromUtf8(error.what()));
        FCommitFailed = true;
        ServeWaitingMessages();
        if (FOwner.interrupted(true)) {
            discard();
            return false;
        }
        FlushRows();
        FCommitFailed = false;
        return true;
    }
}

void PingPass::ServeWaitingMessages()
{
    // A control record takes a few rounds of the loop (accept, read, the posted message), so a
    // single round is not enough; a tenth of a second is nothing after a wait on a lock.
    const QDeadlineTimer deadline(100);
    while (!deadline.hasExpired() && !FOwner.interrupted(true))
        FOwner.serveMessages();
}

void PingPass::commitBeforeClose()
{
    if (FWriter.pending() == 0)
        return;
    // Rows the database has just refused are not tried a third time.
    if (FCommitFailed) {
        discard();
        return;
    }
    try {
        FlushRows();
    } catch (const std::exception& error) {
        discard();
        FOwner.showStatus(QStringLiteral("Update: ") + QString::fromUtf8(error.what()));
    }
}

void PingPass::discard()
{
    FWriter.discard();
    FHistory.clear();
    FCommitFailed = false;
}
