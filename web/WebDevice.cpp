#include "web/WebDevice.h"

#include "inventory/Inventory.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace
{

// A device's sort key, kept in one block of bytes with the others: a large inventory's keys are
// a few bytes each, not an allocation each.
struct KeyAt {
    quint32 offset;
    quint32 size;
    qsizetype device;
};

// Puts the devices in the order of the keys the order gives their addresses, moving each device
// once into its place; equal keys keep the database's order.
void applyOrder(QList<WebDevice>& devices, const RowOrder& order)
{
    QByteArray keys;
    std::vector<KeyAt> places;
    places.reserve(size_t(devices.size()));
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const QByteArray key = order.key(QVariant(devices[i].address));
        places.push_back({quint32(keys.size()), quint32(key.size()), i});
        keys += key;
    }
    const auto view = [&](const KeyAt& at) { return QByteArrayView(keys.constData() + at.offset, at.size); };
    std::stable_sort(places.begin(), places.end(), [&](const KeyAt& a, const KeyAt& b) {
        const QByteArrayView x = view(a);
        const QByteArrayView y = view(b);
        const int common = std::memcmp(x.data(), y.data(), size_t(std::min(x.size(), y.size())));
        return common != 0 ? common < 0 : x.size() < y.size();
    });
    // places[i].device goes to place i: follow each cycle of that permutation.
    std::vector<bool> placed(places.size(), false);
    for (size_t start = 0; start < places.size(); ++start) {
        if (placed[start])
            continue;
        WebDevice moving = std::move(devices[qsizetype(start)]);
        size_t place = start;
        for (;;) {
            placed[place] = true;
            const auto from = size_t(places[place].device);
            if (from == start)
                break;
            devices[qsizetype(place)] = std::move(devices[qsizetype(from)]);
            place = from;
        }
        devices[qsizetype(place)] = std::move(moving);
    }
}

} // namespace

QList<WebDevice> readWebDevices(DbConnection& connection, DeviceOrder order, qsizetype expected)
{
    const bool history = LatencyHistory::exists(connection);
    const SqlStatement statement = Inventory::selectDeviceStates(history, order == DeviceOrder::List);
    // Read forward, row by row: a large inventory is held once, as devices, and not a second
    // time as a result set.
    DbRows rows = connection.run(statement.text, statement.values);
    const auto dayCount = [&](int column) { return rows.isNull(column) ? 0.0 : rows.value(column).toDouble(); };
    QList<WebDevice> devices;
    // Room for as many as last time and a few more, so that a large list is not moved as it grows.
    devices.reserve(expected + expected / 16);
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
        devices << std::move(device);
    }
    // The list's own order, which SQL cannot give on every engine (IPv6 addresses by number).
    // The order is on the address (Inventory::listed).
    if (order == DeviceOrder::List && statement.order.key) {
        Q_ASSERT(statement.order.field == QLatin1String("IPAddress"));
        applyOrder(devices, statement.order);
    }
    return devices;
}
