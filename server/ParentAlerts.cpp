#include "server/ParentAlerts.h"

#include "inventory/DeviceParents.h"
#include "inventory/Unreachable.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"

#include <QSet>

#include <algorithm>

namespace
{

struct Device {
    QString address;
    Unreachable::State state;
};

// The ping columns of every device that has a parent or is one.
QHash<qint64, Device> readDevices(DbConnection& connection)
{
    QHash<qint64, Device> devices;
    DbRows rows = connection.run(QStringLiteral(
        "select AutoInc, IPAddress, LastPing, PingedAt, PingInterval from AssetList where AutoInc in "
        "(select DeviceID from DeviceParents) or IPAddress in (select ParentAddress from DeviceParents)"));
    while (rows.next())
        devices.insert(rows.value(0).toLongLong(),
            {rows.value(1).toString(),
                {rows.value(2).toDouble(), rows.value(3).toDouble(), rows.value(4).toInt()}});
    return devices;
}

} // namespace

ParentAlerts::ParentAlerts(std::function<void(const QString& text)> tell)
    : FTell(std::move(tell))
{
}

QList<AlertChange> ParentAlerts::settle(
    DbConnection& connection, QList<AlertChange> changes, const QList<qint64>& stillDown)
{
    if (changes.isEmpty() && stillDown.isEmpty())
        return changes;
    try {
        return judge(connection, changes, stillDown);
    } catch (const std::exception& error) {
        FTell(QStringLiteral("Alerts: the parents of the devices could not be read: ")
            + QString::fromUtf8(error.what()));
        return changes;
    }
}

QList<AlertChange> ParentAlerts::judge(
    DbConnection& connection, QList<AlertChange> changes, const QList<qint64>& stillDown)
{
    const QString missing = DeviceParents::missingReason(connection);
    if (!missing.isEmpty()) {
        if (!std::exchange(FToldMissing, true))
            FTell(QStringLiteral("Alerts: ") + missing + QStringLiteral("; no device is behind another"));
        return changes;
    }
    FToldMissing = false;
    const QList<qint64> markedList = DeviceParents::markedUnreachable(connection);
    const QSet<qint64> marked(markedList.cbegin(), markedList.cend());
    // A pass with no change and none of its silent devices marked (a device down for days) costs
    // one look at the marks.
    if (changes.isEmpty() && std::none_of(stillDown.cbegin(), stillDown.cend(), [&](qint64 key) {
            return marked.contains(key);
        }))
        return changes;
    const QHash<qint64, qint64> parents = DeviceParents::parentKeys(connection);
    const QHash<qint64, Device> devices
        = parents.isEmpty() ? QHash<qint64, Device>() : readDevices(connection);
    // Whether a device's parent does not answer: its last attempt went unanswered. Silent is
    // enough, red is not awaited: a parent pinged a little later than the devices behind it
    // turns red a pass after them.
    const auto parentSilent = [&](qint64 device) {
        const auto parent = parents.constFind(device);
        if (parent == parents.cend())
            return false;
        const auto state = devices.constFind(*parent);
        return state != devices.cend() && Unreachable::silent(state->state);
    };

    QList<AlertChange> told;
    for (const AlertChange& change : std::as_const(changes)) {
        if (change.event == AlertChange::Event::Down && parentSilent(change.key)) {
            DeviceParents::markUnreachable(connection, change.key);
            continue;
        }
        if (change.event == AlertChange::Event::Up && marked.contains(change.key)) {
            DeviceParents::unmarkUnreachable(connection, change.key);
            continue;
        }
        // Down in its own right: a mark left from an outage judged while alerts were off must not
        // swallow the "up" that ends this one.
        if (change.event == AlertChange::Event::Down && marked.contains(change.key))
            DeviceParents::unmarkUnreachable(connection, change.key);
        told << change;
    }
    for (const qint64 key : stillDown) {
        if (!marked.contains(key) || parentSilent(key) || !DeviceParents::unmarkUnreachable(connection, key))
            continue;
        const Device device = devices.value(key);
        AlertChange change;
        change.event = AlertChange::Event::Down;
        change.key = key;
        change.address = device.address;
        change.lastAnswer = device.state.lastPing;
        change.time = device.state.pingedAt;
        told << change;
    }

    QHash<qint64, Unreachable::State> states;
    for (auto device = devices.cbegin(); device != devices.cend(); ++device)
        states.insert(device.key(), device->state);
    const QHash<qint64, qint64> unreachable = Unreachable::behind(states, parents);
    for (AlertChange& change : told)
        if (change.event == AlertChange::Event::Down)
            change.behind = Unreachable::countBehind(change.key, unreachable);
    return told;
}
