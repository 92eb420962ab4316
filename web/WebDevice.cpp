#include "web/WebDevice.h"

#include "inventory/Inventory.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"

#include <algorithm>
#include <vector>

QList<WebDevice> readWebDevices(DbConnection& connection)
{
    const bool history = LatencyHistory::exists(connection);
    const SqlStatement statement = Inventory::selectDeviceStates(history);
    // Read forward, row by row: a large inventory is held once, as devices, and not a second
    // time as a result set.
    DbRows rows = connection.run(statement.text, statement.values);
    const auto dayCount = [&](int column) { return rows.isNull(column) ? 0.0 : rows.value(column).toDouble(); };
    QList<WebDevice> devices;
    std::vector<std::pair<QByteArray, qsizetype>> order;
    while (rows.next()) {
        WebDevice device;
        device.key = rows.value(0).toLongLong();
        device.address = rows.value(1).toString();
        device.name = rows.value(2).toString();
        device.site = rows.value(3).toString();
        device.role = rows.value(4).toString();
        device.pingInterval = rows.value(5).toInt();
        device.pingedAt = dayCount(6);
        device.lastPing = dayCount(7);
        if (history && !rows.isNull(8))
            device.roundTripMs = rows.value(8).toDouble();
        if (statement.order.key)
            order.emplace_back(statement.order.key(rows.value(statement.order.field)), devices.size());
        devices << device;
    }
    if (order.empty())
        return devices;
    // The list's own order, which SQL cannot give on every engine (IPv6 addresses by number).
    std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    QList<WebDevice> ordered;
    ordered.reserve(devices.size());
    for (const auto& [key, index] : order)
        ordered << std::move(devices[index]);
    return ordered;
}
