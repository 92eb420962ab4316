/*
 * Applies the unreachable rule to devices that have parents. read loads the parent links and the
 * ping columns of only the devices that take part in them, then hands the states to behind.
 * countBehind works purely on behind's device-to-parent map, so it needs no database.
 */
#include "inventory/Unreachable.h"

#include "inventory/DeviceParents.h"
#include "inventory/LastPingState.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"

#include <QList>

namespace Unreachable
{

bool silent(const State& state)
{
    // Day counts: pingedAt 45000.5 with lastPing 45000.4 means the last attempt went unanswered. A
    // device with no interval, or one never pinged, is not silent.
    return state.interval > 0 && state.pingedAt > 0 && state.lastPing < state.pingedAt;
}

QHash<qint64, qint64> behind(const QHash<qint64, State>& states, const QHash<qint64, qint64>& parents)
{
    QHash<qint64, qint64> unreachable;
    for (auto link = parents.cbegin(); link != parents.cend(); ++link) {
        const auto device = states.constFind(link.key());
        const auto parent = states.constFind(link.value());
        // A link to itself would make a device hide behind its own failure, so it is skipped.
        if (device == states.cend() || parent == states.cend() || link.key() == link.value())
            continue;
        if (silent(*device) && IsDown(parent->lastPing, parent->pingedAt, parent->interval))
            unreachable.insert(link.key(), link.value());
    }
    return unreachable;
}

int countBehind(qint64 device, const QHash<qint64, qint64>& unreachable)
{
    // Inverts the device-to-parent map so the walk can go from a parent down to its children.
    QHash<qint64, QList<qint64>> children;
    for (auto link = unreachable.cbegin(); link != unreachable.cend(); ++link)
        children[link.value()] << link.key();
    // Breadth first, each device once: a stored relation holds no circle, and none is followed.
    QList<qint64> waiting {device};
    QHash<qint64, bool> seen {{device, true}};
    int count = 0;
    while (!waiting.isEmpty()) {
        // Taking from the end makes the walk depth-first, but the order does not change the count.
        // seen keeps a device from being counted twice and stops the walk on a circle; the
        // starting device itself is never counted.
        const qint64 at = waiting.takeLast();
        for (const qint64 child : children.value(at)) {
            if (seen.contains(child))
                continue;
            seen.insert(child, true);
            ++count;
            waiting << child;
        }
    }
    return count;
}

QHash<qint64, Behind> read(DbConnection& connection)
{
    QHash<qint64, Behind> found;
    if (!DeviceParents::exists(connection))
        return found;
    const QHash<qint64, qint64> parents = DeviceParents::parentKeys(connection);
    // With no links, nothing can be behind anything, so AssetList is not queried.
    if (parents.isEmpty())
        return found;
    // Only the devices of the relation: a few, beside the whole inventory.
    QHash<qint64, State> states;
    QHash<qint64, std::pair<QString, QString>> names;
    // Parents are matched by address, because the relation stores a parent's address rather than
    // its key.
    DbRows rows = connection.run(QStringLiteral(
        "select AutoInc, LastPing, PingedAt, PingInterval, DeviceName, IPAddress from AssetList where "
        "AutoInc in "
        "(select DeviceID from DeviceParents) or IPAddress in (select ParentAddress from DeviceParents)"));
    while (rows.next()) {
        const qint64 key = rows.value(0).toLongLong();
        // NULL cells read as 0, which is what State expects for "never".
        states.insert(key, {rows.value(1).toDouble(), rows.value(2).toDouble(), rows.value(3).toInt()});
        names.insert(key, {rows.value(4).toString(), rows.value(5).toString()});
    }
    const QHash<qint64, qint64> unreachable = behind(states, parents);
    for (auto device = unreachable.cbegin(); device != unreachable.cend(); ++device) {
        // behind keeps only links whose parent has a state, so the parent's row was read and its
        // name and address are found here.
        const auto& name = names.value(device.value());
        found.insert(
            device.key(), {names.value(device.key()).second, device.value(), name.first, name.second});
    }
    return found;
}

} // namespace Unreachable
