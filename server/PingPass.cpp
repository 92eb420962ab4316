#include "server/PingPass.h"

#include "inventory/DayCount.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "server/ClaimSizer.h"
#include "server/WritingThreads.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>

PingPass::PingPass(DbConnection& connection, Owner owner)
    : FOwner(std::move(owner))
    , FConnection(connection)
    , FWriter(connection)
    , FHistory(connection, [this](const QString& text) { FOwner.writeDetail(text); })
{
    // The writing threads' connections go with the pass's own.
    FClosing = QObject::connect(&FConnection, &DbConnection::aboutToClose, &FConnection, [this] {
        if (FThreads)
            FThreads->closeConnections();
    });
}

PingPass::~PingPass()
{
    QObject::disconnect(FClosing);
}

void PingPass::run(DueClaims& claims, double pingTime, const PulsarSettings::Pace& pace)
{
    // Longest time between two rounds of serving control messages and reading answers when
    // many requests are in flight; one at a time, each request is waited for to its end.
    constexpr int PollMs = 10;
    constexpr int OneRequestMs = 1000;
    FPingTime = pingTime;
    FCommitFailed = false;
    FDevices.clear();
    FEnded = 0;
    FFailed = 0;
    FClaiming = true;
    FClaimFailed = false;
    FClaimError = nullptr;
    FHistory.begin(pingTime);
    FThreaded = FConnection.engine() == DbEngine::PostgreSQL;
    if (FThreaded && !FThreads)
        FThreads = std::make_unique<WritingThreads>(FAlerts, QStringLiteral("Writing the outcome of the pass"));
    if (FThreaded)
        FThreads->open(FConnection);
    const bool parallel = pace.isParallel();
    EchoRound::Limits limits;
    limits.family = pace.family;
    EchoRound Pinger(parallel ? pace.parallel : 1, parallel ? pace.rate : PulsarSettings::MostRate, limits);
    const ClaimSizer sizer(pace);
    claimMore(claims, Pinger, sizer);
    // Leases last tens of seconds: a look at them once a second is plenty.
    constexpr qint64 RenewalCheckMs = 1000;
    QElapsedTimer sinceRenewal;
    sinceRenewal.start();

    PassFailures failures;
    while (!Pinger.finished() || claims.claiming()) {
        // The rows so far go in before the next wait would keep them from readers too long; the
        // writing threads take them as soon as one is free.
        if (FWriter.due(parallel ? PollMs : Pinger.nextTimeoutMs()) && !commitRows(true))
            return;
        if (threadWantsRows() && !commitRows())
            return;
        std::vector<EchoRound::Outcome> ended;
        try {
            ended = Pinger.step(parallel ? PollMs : OneRequestMs);
        } catch (const std::exception& error) {
            // The socket failed: the devices still waiting for an answer and those not tried
            // yet are given back below.
            FOwner.showStatus(QStringLiteral("Pinger: ") + QString::fromUtf8(error.what()));
            break;
        }
        for (const EchoRound::Outcome& outcome : ended) {
            claims.settle(FDevices[std::size_t(outcome.tag)].key);
            PingerReply(FDevices[std::size_t(outcome.tag)], outcome, failures);
        }
        FEnded += qint64(ended.size());
        // A slow stretch (names, slow devices) must not let the devices still held fall due.
        if (sinceRenewal.hasExpired(RenewalCheckMs)) {
            sinceRenewal.start();
            if (!renewLeases(claims, sizer.leaseSeconds(Pinger.waiting(), FEnded)))
                break;
        }
        // Control messages and the tray menu are served while the answers come.
        FOwner.serveMessages();
        if (FOwner.interrupted(false))
            break;
        claimMore(claims, Pinger, sizer);
    }
    // A claim still under way is taken, so that its devices are given back with the others.
    claims.holdClaimUnderWay();
    const QString summary = failures.summary();
    if (!summary.isEmpty())
        FOwner.showStatus(summary);
    const bool written = commitRows(true);
    // After a failed claim a release would only wait on the database too: the leases end.
    if (!FClaimFailed)
        giveBack(claims);
    if (FClaimError)
        std::rethrow_exception(FClaimError);
    // Old hours go once the pass's own rows are in, and only after a pass that ran its course:
    // after a stop, a close or a signal, or on a locked database, they wait for the next.
    if (written && !FClaimFailed && !FOwner.interrupted(false))
        FHistory.prune();
}

void PingPass::claimMore(DueClaims& claims, EchoRound& pinger, const ClaimSizer& sizer)
{
    if (FClaiming && !claims.claiming() && sizer.wantsMore(pinger.waiting(), FEnded)) {
        const int count = sizer.batch(FEnded);
        const qint64 ahead = pinger.waiting();
        claims.startClaim(
            FPingTime, count, addSeconds(leaseStart(), sizer.leaseSeconds(ahead + count, FEnded)));
    }
    if (claims.claiming() && (pinger.finished() || claims.claimEnded()))
        takeClaim(claims, pinger);
}

void PingPass::takeClaim(DueClaims& claims, EchoRound& pinger)
{
    std::vector<Due> claimed;
    try {
        claimed = claims.takeClaim();
    } catch (const DbError&) {
        // The devices claimed so far are still pinged and written; the error ends the pass. The
        // wait may have been on a locked database: a stop, close or signal that came meanwhile is
        // served first and has the last word.
        FClaimFailed = true;
        FClaimError = std::current_exception();
        serveWaitingMessages();
        if (FOwner.interrupted(true))
            FClaimError = nullptr;
    }
    FClaiming = !claimed.empty();
    for (Due& device : claimed) {
        pinger.add(qint64(FDevices.size()), device.host, device.wait);
        FDevices.push_back(std::move(device));
    }
}

double PingPass::leaseStart() const
{
    // A lease is counted from the pass's time at the earliest: one that ended before it would
    // leave its devices due in the very pass that holds them (a clock set back meanwhile).
    return std::max(nowDayCount(), FPingTime);
}

bool PingPass::renewLeases(DueClaims& claims, qint64 leaseSeconds)
{
    try {
        claims.renew(leaseStart(), leaseSeconds);
        return true;
    } catch (const DbError&) {
        // Like a failed claim: what was pinged is still written, then the error ends the pass.
        FClaimFailed = true;
        FClaimError = std::current_exception();
        return false;
    }
}

void PingPass::giveBack(DueClaims& claims)
{
    // What was claimed and never tried (an interrupted pass) is due again at once, not after its
    // lease; a release that fails leaves it to the lease.
    try {
        claims.release();
    } catch (const DbError& error) {
        FOwner.showStatus(QStringLiteral("Update: ") + QString::fromUtf8(error.what()));
    }
}

void PingPass::PingerReply(const Due& device, const EchoRound::Outcome& outcome, PassFailures& failures)
{
    if (outcome.failure != EchoRound::Failure::None) {
        ++FFailed;
        const QString status = QStringLiteral("Pinger: ") + outcome.error;
        switch (failures.add(outcome.failure, device.host, outcome.error)) {
        case PassFailures::Told::Status:
            FOwner.showStatus(status);
            break;
        case PassFailures::Told::Detail:
            FOwner.writeDetail(status);
            break;
        case PassFailures::Told::Counted:
            break;
        }
    }
    const bool answered
        = outcome.failure == EchoRound::Failure::None && outcome.reply.status == IcmpReply::EchoReply;
    FWriter.add(device.key, FPingTime, addSeconds(FPingTime, device.interval),
        answered ? std::optional(FPingTime) : std::nullopt);
    if (outcome.failure == EchoRound::Failure::None)
        FHistory.add(device.key, answered ? std::optional(outcome.reply.roundTripMs) : std::nullopt);
    FAlerts.attempted(
        device.key, device.host, {device.lastPing, device.pingedAt, device.interval}, answered, FPingTime);
}

bool PingPass::threadWantsRows() const
{
    // The threads are given rows as soon as one is free and they fill a statement worth its round
    // trip, so that little is left to write when the pass ends.
    constexpr int ThreadRows = 250;
    return FThreaded && FWriter.pending() >= ThreadRows && FThreads->free();
}

void PingPass::flush()
{
    // The history goes in the rows' transaction and is kept until the whole batch is in: a refused
    // batch is tried again with both.
    if (!FThreaded) {
        FWriter.flush(FHistory.staged());
        FHistory.clear();
        FAlerts.written();
    } else if (FWriter.pending() > 0) {
        FThreads->send(FConnection, {FWriter.takeRows(), FHistory.takeRows()});
    }
}

void PingPass::flushAll()
{
    // What waits now is what the pass waits for: written by every thread at once.
    if (FThreaded && FWriter.pending() > 0)
        FThreads->spread(FConnection, {FWriter.takeRows(), FHistory.takeRows()});
    flush();
    settleThreads();
}

void PingPass::settleThreads()
{
    if (FThreads)
        FThreads->settle();
}

void PingPass::discard()
{
    FWriter.discard();
    FHistory.clear();
    // A batch under way cannot be called back: if it was written, so are its changes.
    if (FThreads)
        FThreads->drop();
    FAlerts.dropUnwritten();
    FCommitFailed = false;
}

bool PingPass::commitRows(bool all)
{
    try {
        all ? flushAll() : flush();
        return true;
    } catch (const DbError& error) {
        // Reported as a failed post and tried once more. The wait may have been on a locked
        // database: a stop, close or signal that came meanwhile is served first, not after a
        // second such wait.
        FOwner.showStatus(QStringLiteral("Pinger: ") + QString::fromUtf8(error.what()));
        FCommitFailed = true;
        serveWaitingMessages();
        if (FOwner.interrupted(true)) {
            discard();
            return false;
        }
        all ? flushAll() : flush();
        FCommitFailed = false;
        return true;
    }
}

void PingPass::serveWaitingMessages()
{
    // A control record takes a few rounds of the loop (accept, read, the posted message), so a
    // single round is not enough; a tenth of a second is nothing after a wait on a lock.
    const QDeadlineTimer deadline(100);
    while (!deadline.hasExpired() && !FOwner.interrupted(true))
        FOwner.serveMessages();
}

void PingPass::commitBeforeClose()
{
    if (FWriter.pending() == 0 && !(FThreads && FThreads->holds()))
        return;
    // Rows the database has just refused are not tried a third time.
    if (FCommitFailed) {
        discard();
        return;
    }
    try {
        flushAll();
    } catch (const std::exception& error) {
        discard();
        FOwner.showStatus(QStringLiteral("Update: ") + QString::fromUtf8(error.what()));
    }
}
