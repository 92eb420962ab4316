/*
 * Collects the keys of the changes, reads their names in one query, and maps each returned AutoInc
 * to its record number; each change then moves the query to its record and copies device, site and
 * role.
 */
#include "server/AlertNames.h"

#include "inventory/Inventory.h"
#include "platform/db/DbQuery.h"

#include <QHash>

void nameAlertDevices(DbConnection& connection, QList<AlertChange>& changes)
{
    QList<qint64> keys;
    for (const AlertChange& change : std::as_const(changes))
        keys << change.key;
    DbQuery names(&connection);
    names.setStatement(Inventory::selectDeviceNames(keys));
    names.open();
    // A key returned twice keeps only its last record.
    QHash<qint64, qsizetype> rowOf;
    for (; !names.eof(); names.next())
        rowOf.insert(names.value(QStringLiteral("AutoInc")).toLongLong(), names.recNo());
    for (AlertChange& change : changes) {
        const auto row = rowOf.constFind(change.key);
        // A device deleted meanwhile keeps only its address.
        if (row == rowOf.cend())
            continue;
        names.setRecNo(int(*row));
        change.device = names.asString(QStringLiteral("DeviceName"));
        change.site = names.asString(QStringLiteral("SiteName"));
        change.role = names.asString(QStringLiteral("Role"));
    }
}
