#pragma once

#include "inventory/LastPingState.h"

#include <QList>
#include <QString>

#include <optional>

class DbConnection;

// One device as the web view shows it: what the inventory holds of it, read by the endpoint on a
// connection of its own.
struct WebDevice {
    qint64 key = 0;
    QString address;
    QString name;
    QString site;
    QString role;
    int pingInterval = 0;
    // Day counts, 0 when null (never tried, never answered).
    double pingedAt = 0;
    double lastPing = 0;
    // The last answer's round trip, where the inventory keeps latency history.
    std::optional<double> roundTripMs;
    // Unreachable behind a parent that is down: the parent's name (its address when it has none)
    // and key; "" for a device that is not (WebParents.h).
    QString behind;
    qint64 parentKey = 0;

    bool monitored() const { return pingInterval > 0; }
    // The client's colour of the last answer.
    TLastPingState state() const { return lastPingState(lastPing, pingedAt, pingInterval); }
    // Down by the one rule of the client's notices and the server's alerts (red).
    bool down() const { return IsDown(lastPing, pingedAt, pingInterval); }
    // In the client's "Alert" list: pinged, and the last attempt went unanswered or it never
    // answered (the condition of Inventory::selectAlertList).
    bool inAlertList() const { return monitored() && (lastPing == 0 || lastPing < pingedAt); }
};

// Moved as a block when the list grows: its members all are.
Q_DECLARE_TYPEINFO(WebDevice, Q_RELOCATABLE_TYPE);

// Every device of the inventory, with round trips where the inventory keeps latency history: in
// the list's address order, or as the database gives them without sorting (for metrics, whose
// order means nothing). expected: about how many there are (those read last time). Throws
// DbError.
enum class DeviceOrder { List, Any };
QList<WebDevice> readWebDevices(
    DbConnection& connection, DeviceOrder order = DeviceOrder::List, qsizetype expected = 0);
