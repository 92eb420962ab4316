#pragma once

#include "common/PulsarSettings.h"
#include "platform/icmp/EchoRound.h"
#include "server/HistoryWriter.h"
#include "server/PassFailures.h"
#include "server/PingWriter.h"

#include <QString>

#include <functional>
#include <vector>

class DbConnection;
class DbQuery;

// One ping pass over the due devices of the inventory, without widgets: it reads the due list,
// pings the devices one at a time or many in flight, adds each outcome to the rows it commits in
// batches (a refused batch is tried once more), and ends early when its owner says so. The main
// form drives it on its timer; tests drive it directly.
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

    // Pings the devices of the open due list at the pace, as tried at pingTime, and writes their
    // rows. Throws DbError when a batch is refused twice. The list is read whole and closed first.
    void run(DbQuery& due, double pingTime, const PulsarSettings::Pace& pace);
    // Commits what the pass still holds before the connection closes under it; rows the database
    // has just refused are dropped (due again in the next pass).
    void commitBeforeClose();
    // Forgets the rows not written: they are due again in the next pass.
    void discard();

private:
    // A device of the pass: its key, its interval, its address and how long its answer is
    // waited for.
    struct Due {
        qint64 key = 0;
        int interval = 0;
        QString host;
        int wait = 0;
    };
    static std::vector<Due> ReadDue(DbQuery& due);
    // The end of one device's request: its row, and its failure when it could not be tried.
    void PingerReply(const Due& device, const EchoRound::Outcome& outcome, PassFailures& failures);
    // Commits the rows so far; a failure is retried once, and a second failure throws. False when
    // the pass is to end instead of retrying.
    bool CommitRows();
    // Writes the rows and their latency history in one transaction.
    void FlushRows();
    void ServeWaitingMessages();

    Owner FOwner;
    PingWriter FWriter;
    HistoryWriter FHistory;
    double FPingTime = 0;
    // The database refused the rows of the pass a moment ago.
    bool FCommitFailed = false;
};
