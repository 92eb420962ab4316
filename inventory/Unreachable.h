#pragma once

#include <QHash>
#include <QString>

class DbConnection;

// The one rule of "unreachable", for the server's alerts, the client's Alert tab, the status page,
// the metrics and the report: a device that does not answer (pinged, its last attempt unanswered)
// while its parent is down by the colour rule (its LastPing cell red) is unreachable behind that
// parent, not down. A parent that is itself unreachable is still down by the colour rule, so a
// chain of them hangs under the first parent that is down.
namespace Unreachable
{

// The ping columns of a device: day counts (0 for NULL) and its interval in seconds.
struct State {
    double lastPing = 0;
    double pingedAt = 0;
    int interval = 0;
};

// Whether the device does not answer: pinged, and its last attempt went unanswered.
bool silent(const State& state);

// The unreachable devices, each with the key of its parent, from the devices' states and their
// parents (a device's key to its parent's key). A device or parent without a state is not judged.
QHash<qint64, qint64> behind(const QHash<qint64, State>& states, const QHash<qint64, qint64>& parents);

// How many devices are unreachable behind device, at any depth.
int countBehind(qint64 device, const QHash<qint64, qint64>& unreachable);

// A device behind its parent, as the views show it.
struct Behind {
    // The device's own address.
    QString address;
    qint64 parent = 0;
    QString parentName;
    QString parentAddress;
};
// The unreachable devices of the inventory now, each with its parent; empty on an inventory
// without the table of parents. Throws DbError.
QHash<qint64, Behind> read(DbConnection& connection);

} // namespace Unreachable
