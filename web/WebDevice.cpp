#include "web/WebDevice.h"

#include "inventory/Inventory.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"

#include <algorithm>
#include <vector>

namespace
{

// Puts the devices in the order of their keys, moving each device once into its place.
void applyOrder(QList<WebDevice>& devices, std::vector<std::pair<QByteArray, qsizetype>>& keys)
{
    std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    // keys[i].second: the device that goes to place i. Follow each cycle of that permutation.
    std::vector<bool> placed(keys.size(), false);
    for (size_t start = 0; start < keys.size(); ++start) {
        if (placed[start])
            continue;
        WebDevice moving = std::move(devices[qsizetype(start)]);
        size_t place = start;
        for (;;) {
            placed[place] = true;
            const auto from = size_t(keys[place].second);
            if (from == start)
                break;
            devices[qsizetype(place)] = std::move(devices[qsizetype(from)]);
            place = from;
        }
        devices[qsizetype(place)] = std::move(moving);
    }
}

} // namespace

QList<WebDevice> readWebDevices(DbConnection& connection, DeviceOrder order)
{
    const bool history = LatencyHistory::exists(connection);
    const SqlStatement statement = Inventory::selectDeviceStates(history);
    // Read forward, row by row: a large inventory is held once, as devices, and not a second
    // time as a result set.
    DbRows rows = connection.run(statement.text, statement.values);
    const auto dayCount = [&](int column) { return rows.isNull(column) ? 0.0 : rows.value(column).toDouble(); };
    const bool listOrder = order == DeviceOrder::List && statement.order.key;
    QList<WebDevice> devices;
    std::vector<std::pair<QByteArray, qsizetype>> keys;
    while (rows.next()) {
        WebDevice device;
        device.address = rows.value(1).toString();
        device.name = rows.value(2).toString();
        device.site = rows.value(3).toString();
        device.role = rows.value(4).toString();
        device.pingInterval = rows.value(5).toInt();
        device.pingedAt = dayCount(6);
        device.lastPing = dayCount(7);
        if (history && !rows.isNull(8))
            device.roundTripMs = rows.value(8).toDouble();
        if (listOrder)
            keys.emplace_back(statement.order.key(rows.value(statement.order.field)), devices.size());
        devices << std::move(device);
    }
    // The list's own order, which SQL cannot give on every engine (IPv6 addresses by number).
    if (listOrder)
        applyOrder(devices, keys);
    return devices;
}
