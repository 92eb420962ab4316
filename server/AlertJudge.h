#pragma once

#include "server/AlertChange.h"

#include <QList>

#include <optional>
#include <utility>

// Tells which attempts of a pass change a device's state for its alerts, and holds those changes
// until their rows are in the inventory: a change whose row was never written did not happen, and
// its device is judged again from the same stored row in the next pass.
class AlertJudge
{
public:
    // The ping columns of a device as read with the due list; day counts, 0 for NULL.
    struct Stored {
        double lastPing = 0;
        double pingedAt = 0;
        int interval = 0;
    };

    // The change one attempt makes, judged from the stored row before the write and the row the
    // write leaves, by the client's colour rule alone.
    static std::optional<AlertChange::Event> judge(const Stored& before, bool answered, double pingTime);

    // One attempt whose row has been handed to the writer.
    void attempted(qint64 key, const QString& address, const Stored& before, bool answered, double pingTime);
    // The writer has committed every row handed to it so far.
    void written();
    // The writer has dropped the rows not committed yet.
    void dropUnwritten();
    // The changes whose rows are written, oldest first; they are forgotten here.
    QList<AlertChange> take();
    // The devices tried without an answer while down already, whose rows are written: one behind
    // a parent may be down in its own right now (ParentAlerts). Forgotten here.
    QList<qint64> takeStillDown() { return std::exchange(FStillDown.written, {}); }

private:
    QList<AlertChange> FUnwritten;
    QList<AlertChange> FWritten;
    struct {
        QList<qint64> unwritten;
        QList<qint64> written;
    } FStillDown;
};
