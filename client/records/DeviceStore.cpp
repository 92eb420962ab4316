#include "client/records/DeviceStore.h"

#include "inventory/Inventory.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"

namespace
{

const QString KeyField = QStringLiteral("AutoInc");

QString deviceGoneText()
{
    return QStringLiteral(
        "This device has been deleted by another user in the meantime, so your changes were not saved.\n"
        "They are still in the dialog: copy what you need, close it and create the device again with New.");
}

} // namespace

DeviceStore::DeviceStore(DbConnection& connection, DbQuery& rows)
    : FConnection(connection)
    , FRows(rows)
{
}

int DeviceStore::save(int key, const DeviceFields& fields, const QString& user, double now)
{
    prepareRow(key, user, now);
    for (const QString& column : DeviceFields::columns())
        FRows.setValue(column, fields.stored(column));
    FRows.setValue(QStringLiteral("ModifiedBy"), user);
    FRows.setValue(QStringLiteral("ModifiedDate"), now);
    try {
        FRows.post();
    } catch (const DbError&) {
        // Deleted between the re-read and the update: say so in the same words.
        if (key != 0) {
            FRows.cancel();
            if (deviceGone(key))
                throw DbError(deviceGoneText());
        }
        throw;
    }
    return FRows.asInteger(KeyField);
}

void DeviceStore::prepareRow(int key, const QString& user, double now)
{
    if (key != 0) {
        // The row as it stands now: the server's columns and another client's save included.
        FRows.setStatement(Inventory::selectDevice(key));
        FRows.open();
        if (FRows.recordCount() == 0)
            throw DbError(deviceGoneText());
        FRows.edit();
        return;
    }
    // After a failed try the new row may still be pending, or its result set may have closed.
    if (!FRows.isOpen()) {
        FRows.setStatement(Inventory::selectNewDevice());
        FRows.open();
    }
    FRows.append();
    FRows.setValue(QStringLiteral("CreatedBy"), user);
    FRows.setValue(QStringLiteral("CreatedDate"), now);
}

bool DeviceStore::deviceGone(int key)
{
    try {
        DbQuery check(&FConnection);
        check.setStatement(Inventory::selectDevice(key));
        check.open();
        return check.recordCount() == 0;
    } catch (const DbError&) {
        return false;
    }
}
