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
    // What the attempts of some rows tell: the changes, and the devices that were down and stayed
    // down (as "down" changes).
    struct Told {
        QList<AlertChange> changes;
        QList<AlertChange> stillDown;
    };
    // What the rows handed over so far tell, when they go to a writer of their own; told written()
    // with it once they are committed.
    Told takeUnwritten() { return std::exchange(FUnwritten, {}); }
    void written(const Told& told);
    // The changes whose rows are written, oldest first; they are forgotten here.
    QList<AlertChange> take() { return std::exchange(FWritten.changes, {}); }
    // The devices still down in the rows written, for the one alert of a device still down when its
    // maintenance window ends, and of one behind a parent that answers again; forgotten here.
    QList<AlertChange> takeStillDown() { return std::exchange(FWritten.stillDown, {}); }

private:
    Told FUnwritten;
    Told FWritten;
};
