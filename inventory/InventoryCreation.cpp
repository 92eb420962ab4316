/*
 * Creates the inventory tables on a connection opened for creating; on a DbError it closes the
 * connection, removes an SQLite file this call made, and rethrows.
 */
#include "inventory/InventoryCreation.h"

#include "inventory/Inventory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"

#include <QFile>
#include <QFileInfo>

namespace
{

void removeSqliteFile(const QString& file)
{
    for (const char* suffix : {"", "-wal", "-shm"})
        QFile::remove(file + QLatin1String(suffix));
}

} // namespace

bool createInventoryTables(DbConnection& connection)
{
    QString newFile;
    try {
        // Checked before opening, since opening may create the file; a file that existed already
        // is never removed here.
        if (connection.engine() == DbEngine::SQLite && !QFileInfo::exists(connection.sqliteFile()))
            newFile = connection.sqliteFile();
        connection.openForCreate();
        return Inventory::create(connection);
    } catch (const DbError&) {
        connection.close();
        if (!newFile.isEmpty())
            removeSqliteFile(newFile);
        throw;
    }
}
