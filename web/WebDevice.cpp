#include "web/WebDevice.h"

#include "inventory/Inventory.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbQuery.h"

QList<WebDevice> readWebDevices(DbConnection& connection)
{
    const bool history = LatencyHistory::exists(connection);
    DbQuery query(&connection);
    query.setStatement(Inventory::selectDeviceStates(history));
    query.open();
    const auto dayCount
        = [&](const QString& field) { return query.isNull(field) ? 0.0 : query.asFloat(field); };
    QList<WebDevice> devices;
    devices.reserve(query.recordCount());
    for (; !query.eof(); query.next()) {
        WebDevice device;
        device.key = query.value(QStringLiteral("AutoInc")).toLongLong();
        device.address = query.asString(QStringLiteral("IPAddress"));
        device.name = query.asString(QStringLiteral("DeviceName"));
        device.site = query.asString(QStringLiteral("SiteName"));
        device.role = query.asString(QStringLiteral("Role"));
        device.pingInterval = query.asInteger(QStringLiteral("PingInterval"));
        device.pingedAt = dayCount(QStringLiteral("PingedAt"));
        device.lastPing = dayCount(QStringLiteral("LastPing"));
        if (history && !query.isNull(QStringLiteral("RoundTripMs")))
            device.roundTripMs = query.asFloat(QStringLiteral("RoundTripMs"));
        devices << device;
    }
    return devices;
}
