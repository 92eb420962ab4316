/*
 * Holds one table of every column, built on first use and kept for the program's life, in the same
 * order as the ListColumn values, so that the enum value is both the grid column and the index
 * into the table. info reads the table by that index, and named finds a column by a linear scan of
 * it; a new column must be added in the same place in both the enum and the table.
 */
#include "client/ListColumns.h"

#include "inventory/Inventory.h"

namespace ListColumns
{

const QList<ListColumnInfo>& all()
{
    // A time that never was sorts as the oldest on every engine (PostgreSQL would put its nulls
    // first).
    static const QList<ListColumnInfo> columns = {
        {ListColumn::IPAddress, QStringLiteral("IPAddress"), {}, 120, QStringLiteral("IPAddressWidth"),
            Inventory::addressOrder(), false},
        {ListColumn::DeviceName, QStringLiteral("DeviceName"), {}, 150, QStringLiteral("DeviceNameWidth"),
            QStringLiteral("DeviceName"), false},
        {ListColumn::SiteName, QStringLiteral("SiteName"), {}, 180, QStringLiteral("SiteNameWidth"),
            QStringLiteral("SiteName"), false},
        {ListColumn::LastPing, QStringLiteral("LastPing"), {}, 120, QStringLiteral("LastPingWidth"),
            QStringLiteral("coalesce(LastPing, 0) Desc"), true},
        {ListColumn::PingedAt, QStringLiteral("PingedAt"), {}, 120, QStringLiteral("PingedAtWidth"),
            QStringLiteral("coalesce(PingedAt, 0) Desc"), true},
        {ListColumn::PingInterval, QStringLiteral("PingInterval"), {}, 0, {},
            QStringLiteral("PingInterval Desc"), true},
        {ListColumn::RoundTripMs, QStringLiteral("RoundTripMs"), QStringLiteral("Round trip"), 80, {}, {},
            true},
    };
    return columns;
}

const ListColumnInfo& info(ListColumn column)
{
    // Relies on the table's order matching the enum: ListColumn::LastPing is 3, and the fourth
    // entry must be LastPing's, or every lookup of a column returns another column's field and
    // width.
    return all()[index(column)];
}

std::optional<ListColumn> named(const QString& field)
{
    for (const ListColumnInfo& column : all()) {
        // Case is ignored, so "lastping" and "LASTPING" both give ListColumn::LastPing; a field
        // with no entry, such as one the grid does not show, falls through to nullopt.
        if (column.field.compare(field, Qt::CaseInsensitive) == 0)
            return column.column;
    }
    return std::nullopt;
}

} // namespace ListColumns
