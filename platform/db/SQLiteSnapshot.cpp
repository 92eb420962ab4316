#include "platform/db/SQLiteSnapshot.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/internal/SQLiteHandle.h"

#include <QFile>
#include <QFileInfo>

#include <cstring>
#include <sqlite3.h>

namespace
{

// A writer's checkpoint may change the file while it is read; a few tries outlast it.
constexpr int ReadAttempts = 5;
// Bytes 18 and 19 of the header: the file format versions, 2 for WAL mode.
constexpr int WriteVersionOffset = 18;
constexpr int ReadVersionOffset = 19;

QString walFile(const QString& file)
{
    return file + QLatin1String("-wal");
}

QByteArray readWhole(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        throw DbError(
            QStringLiteral("Cannot read the SQLite database \"%1\": %2").arg(file, input.errorString()));
    return input.readAll();
}

// Two reads alike with no write-ahead log before or after: no checkpoint wrote in between.
QByteArray stableCopy(const QString& file)
{
    for (int attempt = 0; attempt < ReadAttempts; ++attempt) {
        if (QFileInfo::exists(walFile(file)))
            break;
        const QByteArray first = readWhole(file);
        const QByteArray second = readWhole(file);
        if (first == second && !QFileInfo::exists(walFile(file)))
            return first;
    }
    throw DbError(QStringLiteral("Cannot read the SQLite database \"%1\": it is being written, and this user "
                                 "may not write its folder to read it beside the writer; try again, or as a "
                                 "user who may write the folder")
                      .arg(file));
}

} // namespace

bool SQLiteSnapshot::needed(const QString& file)
{
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly))
        return false;
    const QByteArray header = input.read(ReadVersionOffset + 1);
    return header.size() == ReadVersionOffset + 1 && header.startsWith("SQLite format 3")
        && header[WriteVersionOffset] == 2 && header[ReadVersionOffset] == 2
        && !QFileInfo::exists(walFile(file));
}

QByteArray SQLiteSnapshot::read(const QString& file)
{
    return stableCopy(file);
}

QString SQLiteSnapshot::load(DbConnection& connection, QByteArray bytes)
{
    // The copy has no write-ahead log: it is read as a database of the older, log-free format.
    if (bytes.size() > ReadVersionOffset) {
        bytes[WriteVersionOffset] = 1;
        bytes[ReadVersionOffset] = 1;
    }
    sqlite3* handle = SQLiteHandle::of(connection);
    auto* buffer = static_cast<unsigned char*>(sqlite3_malloc64(sqlite3_uint64(bytes.size())));
    if (!handle || !buffer) {
        sqlite3_free(buffer);
        return QStringLiteral("out of memory");
    }
    std::memcpy(buffer, bytes.constData(), size_t(bytes.size()));
    // SQLite frees the buffer, also when it refuses it.
    int result = sqlite3_deserialize(handle, "main", buffer, bytes.size(), bytes.size(),
        SQLITE_DESERIALIZE_FREEONCLOSE | SQLITE_DESERIALIZE_READONLY);
    // The first read tells whether it is a database.
    if (result == SQLITE_OK)
        result = sqlite3_exec(handle, "select count(*) from sqlite_master", nullptr, nullptr, nullptr);
    return result == SQLITE_OK ? QString() : QString::fromUtf8(sqlite3_errmsg(handle));
}

QString SQLiteSnapshot::Hint(const QString& file)
{
    if (!QFileInfo::exists(walFile(file)))
        return {};
    return QStringLiteral(
        ". Its write-ahead log \"%1\" holds changes that SQLite folds in only for a user who "
        "may write the folder \"%2\": open the inventory once as such a user (the file's "
        "owner, say), or read it while the server has it open")
        .arg(walFile(file), QFileInfo(file).absolutePath());
}
