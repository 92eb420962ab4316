/*
 * Gets the sqlite3 pointer that Qt's driver exposes as a QVariant, or null when the driver gives a
 * handle of another type.
 */
#include "platform/db/internal/SQLiteHandle.h"

#include "platform/db/internal/DbDriver.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

sqlite3* SQLiteHandle::of(const DbConnection& connection)
{
    const QVariant handle = DbDriver::database(connection).driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return nullptr;
    // The variant holds the pointer itself, so its data is read as a sqlite3* and dereferenced
    // once.
    return *static_cast<sqlite3* const*>(handle.constData());
}
