#include "platform/db/SQLiteFileWatch.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/internal/SQLiteHandle.h"

#include <QFile>

#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

qint64 sizeAt(const QString& path)
{
    struct stat info {
    };
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? qint64(info.st_size) : -1;
}

} // namespace

void SQLiteFileWatch::remember(DbConnection& connection)
{
    FPath.clear();
    FSize = -1;
    if (!connection.isOpen() || !SQLiteHandle::of(connection))
        return;
    FPath = connection.sqliteFile();
    FSize = sizeAt(FPath);
}

SQLiteFileWatch::Change SQLiteFileWatch::check(DbConnection& connection)
{
    if (FPath.isEmpty() || !connection.isOpen())
        return Change::None;
    sqlite3* handle = SQLiteHandle::of(connection);
    if (!handle)
        return Change::None;
    // SQLite compares the file it holds open with the one at its path.
    int moved = 0;
    if (sqlite3_file_control(handle, "main", SQLITE_FCNTL_HAS_MOVED, &moved) == SQLITE_OK && moved)
        return QFile::exists(FPath) ? Change::Replaced : Change::Deleted;
    const qint64 size = sizeAt(FPath);
    if (size < FSize)
        return Change::Truncated;
    FSize = size;
    return Change::None;
}

QString SQLiteFileWatch::changed(DbConnection& connection)
{
    switch (check(connection)) {
    case Change::None:
        break;
    case Change::Deleted:
        return QStringLiteral("The SQLite database file \"%1\" was deleted or moved away; "
                              "it is opened again once it is back")
            .arg(FPath);
    case Change::Replaced:
        return QStringLiteral("The SQLite database file \"%1\" was replaced by another file; "
                              "the new one is opened at the next read")
            .arg(FPath);
    case Change::Truncated:
        return QStringLiteral("The SQLite database file \"%1\" was truncated (%2 bytes, %3 before); "
                              "it is opened again at the next read")
            .arg(FPath)
            .arg(qMax<qint64>(sizeAt(FPath), 0))
            .arg(FSize);
    }
    return {};
}

QString SQLiteFileWatch::explained(const DbConnection& connection, const QString& error)
{
    QString file;
    try {
        file = connection.sqliteFile();
    } catch (const DbError&) {
        return error; // no engine named at all: no file either
    }
    if (file.isEmpty())
        return error;
    // The driver passes SQLite's words for the code on; a damaged schema has words of its own.
    const bool damaged = error.contains(QLatin1String(sqlite3_errstr(SQLITE_CORRUPT)))
        || error.contains(QLatin1String(sqlite3_errstr(SQLITE_NOTADB)))
        || error.contains(QLatin1String("malformed database schema"));
    if (!damaged)
        return error;
    return QStringLiteral(
        "The inventory file \"%1\" is damaged; readers get wrong or no rows until a "
        "sound copy is put in its place: end Pulsar and every Vigilo, then move a copy made "
        "by \"vigilo-admin backup\" over it (never copy over a file in use). %2")
        .arg(file, error);
}

void SQLiteFileWatch::close(DbConnection& connection)
{
    const Change change = check(connection);
    if (change != Change::None) {
        sqlite3* handle = SQLiteHandle::of(connection);
        // Pages of the old file still in the journal go back into that file, which this
        // connection still holds, and the journal beside the path is left empty: a file put in
        // its place must not read them as its own. A file truncated in place is the same file:
        // nothing of the journal may be written into it.
        if (change != Change::Truncated)
            sqlite3_exec(handle, "pragma wal_checkpoint(truncate)", nullptr, nullptr, nullptr);
        sqlite3_db_config(handle, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
    }
    connection.close();
    // The journal of a truncated file holds pages of a file that is no more: a file put at the
    // path later would read them as its own. Removed by name, without opening them.
    if (change == Change::Truncated) {
        for (const char* suffix : {"-wal", "-shm"})
            ::unlink(QFile::encodeName(FPath + QLatin1String(suffix)).constData());
    }
    FPath.clear();
    FSize = -1;
}
