#pragma once

#include "settings/PulsarSettings.h"
#include "platform/icmp/EchoRound.h"
#include "server/AlertJudge.h"
#include "server/DueClaims.h"
#include "server/HistoryWriter.h"
#include "server/PassFailures.h"
#include "server/PingWriter.h"

#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class ClaimSizer;
class DbConnection;
class WritingThreads;

// One ping pass over the due devices of the inventory, without widgets: it claims the due devices
// a batch at a time as its pace asks for them (other servers on the inventory take the rest),
// pings them one at a time or many in flight, adds each outcome to the rows it commits in batches
// (a refused batch is tried once more), and ends early when its owner says so. On PostgreSQL the
// batches are written by threads on connections of their own while the pass goes on pinging and
// claiming (WritingThreads): there the database does its work in processes of its own, and a pass
// that waited for each statement would idle as long. The main form drives it on its timer; tests drive it directly.
class PingPass
{
public:
    // What the pass tells its owner and asks of it.
    struct Owner {
        // A status: the tray hint and a line on standard error.
        std::function<void(const QString& text)> showStatus;
        // A line on standard error only: the detail of a failure the status only counts.
        std::function<void(const QString& text)> writeDetail;
        // Serves the control messages waiting now; called between two rounds of answers and
        // while a refused batch waits for its second try.
        std::function<void()> serveMessages;
        // Whether the pass is to end before its next round (a stop, a close, a signal);
        // afterFailedWrite: the database has just refused the rows.
        std::function<bool(bool afterFailedWrite)> interrupted;
    };

    PingPass(DbConnection& connection, Owner owner);
    ~PingPass();
    PingPass(const PingPass&) = delete;
    PingPass& operator=(const PingPass&) = delete;

    // Claims the devices due at pingTime, pings them at the pace, as tried at pingTime, and
    // writes their rows; the claimed devices it did not try are given back at the end. Throws
    // DbError when a batch is refused twice or a claim fails (after writing what it has).
    void run(DueClaims& claims, double pingTime, const PulsarSettings::Pace& pace);
    // Commits what the pass still holds before the connection closes under it; rows the database
    // has just refused are dropped (due again in the next pass).
    void commitBeforeClose();
    // Forgets the rows not written, their history and their changes: they are due again in the
    // next pass.
    void discard();
    // The days the latency history keeps hours and days.
    void setHistoryDays(int hourlyDays, int dailyDays) { FHistory.setKept(hourlyDays, dailyDays); }
    // The devices whose state changed in the rows written since the last call.
    QList<AlertChange> takeAlerts() { return FAlerts.take(); }
    // The devices down before and after their attempt in the rows written since the last call.
    QList<AlertChange> takeStillDown() { return FAlerts.takeStillDown(); }
    // The devices whose request ended in the last pass (or the one running), and those of them
    // that could not be tried.
    qint64 devicesEnded() const { return FEnded; }
    qint64 devicesFailed() const { return FFailed; }

private:
    using Due = DueClaims::Device;
    // Starts a claim of the next batch when the devices waiting to be sent run low, and adds the
    // devices of a claim to the round once it has ended (or waits for it when the round has nothing
    // left to do); a claim that finds nothing, or fails, ends the claiming of the pass.
    void claimMore(DueClaims& claims, EchoRound& pinger, const ClaimSizer& sizer);
    void takeClaim(DueClaims& claims, EchoRound& pinger);
    // Renews the leases of the devices held that are about to end; false when the database
    // refused.
    bool renewLeases(DueClaims& claims, qint64 leaseSeconds);
    // Where the leases of the pass begin: now, and never before the pass's time.
    double leaseStart() const;
    // Gives the claimed devices never tried back, so that they are due again at once.
    void giveBack(DueClaims& claims);
    // The end of one device's request: its row, and its failure when it could not be tried.
    void PingerReply(const Due& device, const EchoRound::Outcome& outcome, PassFailures& failures);
    // Whether a writing thread is free for the rows so far.
    bool threadWantsRows() const;
    // Commits the rows so far with their latency history in one transaction, and tells the judge;
    // on PostgreSQL hands them to the writing threads.
    void flush();
    // Waits until the writing threads have written what they were given (sent again first where
    // it failed). Throws the failure.
    void settleThreads();
    // Commits the rows so far and waits for those given to the threads. Throws the failure.
    void flushAll();
    // Commits the rows so far; a failure is retried once, and a second failure throws. False when
    // the pass is to end instead of retrying. all: also waits for the rows given to the threads.
    bool commitRows(bool all = false);
    void serveWaitingMessages();

    Owner FOwner;
    DbConnection& FConnection;
    PingWriter FWriter;
    AlertJudge FAlerts;
    HistoryWriter FHistory;
    // Write the batches on PostgreSQL; made at the first pass there.
    std::unique_ptr<WritingThreads> FThreads;
    QMetaObject::Connection FClosing;
    // This pass writes through the threads.
    bool FThreaded = false;
    double FPingTime = 0;
    // The devices claimed in this pass, by the tag of their request.
    std::vector<Due> FDevices;
    qint64 FEnded = 0;
    qint64 FFailed = 0;
    bool FClaiming = false;
    bool FClaimFailed = false;
    // The failed claim, to be reported once what the pass holds is written.
    std::exception_ptr FClaimError;
    // The database refused the rows of the pass a moment ago.
    bool FCommitFailed = false;
};
