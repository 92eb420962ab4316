#pragma once

#include <QList>
#include <QString>

#include <optional>

// The columns of the device list, in the grid's order: the grid's column index is the value.
enum class ListColumn {
    IPAddress,
    DeviceName,
    SiteName,
    LastPing,
    PingedAt,
    PingInterval,
    // Only on an inventory with latency history: the round-trip time of the last answer.
    RoundTripMs,
};

// What the list knows of one column: its field, its look and how it sorts.
struct ListColumnInfo {
    ListColumn column;
    QString field;
    QString title; // empty: the field's name
    int width; // at creation; 0: the grid's default
    QString widthKey; // settings key of the width; empty: not kept
    // The sort expression of the column's sort choice; empty: the column is no sort choice.
    QString orderBy;
    // A ping column: empty for a device that is not monitored.
    bool aboutPings;
};

namespace ListColumns
{

// Every column, in the grid's order.
const QList<ListColumnInfo>& all();
const ListColumnInfo& info(ListColumn column);
// The column of a field, found without regard to case; none for a field the grid does not show.
std::optional<ListColumn> named(const QString& field);
inline int index(ListColumn column)
{
    return int(column);
}

} // namespace ListColumns
