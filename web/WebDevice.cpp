#include "web/WebDevice.h"

#include "inventory/Inventory.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"
#include "web/WebParents.h"

QList<WebDevice> readWebDevices(DbConnection& connection, DeviceOrder order, qsizetype expected)
{
    const LatencyHistory::RoundTrips roundTrips = LatencyHistory::roundTrips(connection);
    const bool history = roundTrips != LatencyHistory::RoundTrips::None;
    const SqlStatement statement = Inventory::selectDeviceStates(roundTrips, order == DeviceOrder::List);
    // Read forward, row by row: a large inventory is held once, as devices, and not a second
    // time as a result set.
    DbRows rows = connection.run(statement.text, statement.values);
    const auto dayCount = [&](int column) { return rows.isNull(column) ? 0.0 : rows.value(column).toDouble(); };
    QList<WebDevice> devices;
    // Room for as many as last time and a few more, so that a large list is not moved as it grows.
    devices.reserve(expected + expected / 16);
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
        devices << std::move(device);
    }
    // The list's own order, which SQL cannot give on every engine (IPv6 addresses by number).
    // The order is on the address (Inventory::listed).
    if (order == DeviceOrder::List && statement.order.key) {
        Q_ASSERT(statement.order.field == QLatin1String("IPAddress"));
        RowOrder::apply(devices, statement.order.places(devices.size(),
                                     [&](qsizetype row) { return QVariant(devices[row].address); }));
    }
    markUnreachable(connection, devices);
    return devices;
}
