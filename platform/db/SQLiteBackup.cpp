#include "platform/db/SQLiteBackup.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/internal/SQLiteHandle.h"

#include <QFile>
#include <QThread>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A writer holds its lock for a moment; a copy waits for it up to this long.
constexpr int BusyWaitMs = 30000;
constexpr int BusyPauseMs = 20;

mode_t modeOf(const QString& file)
{
    struct stat info {
    };
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return 0600;
    return info.st_mode & 0666;
}

// Created here, empty, so that no other file at the path is ever opened or written over.
void createEmpty(const QString& file, mode_t mode)
{
    const int fd = ::open(QFile::encodeName(file).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (fd < 0) {
        const int error = errno;
        if (error == EEXIST)
            throw DbError(
                QStringLiteral("\"%1\" exists already; a backup never writes over a file. Choose a new "
                               "name, or remove the file first.")
                    .arg(file));
        throw DbError(QStringLiteral("Cannot create the backup \"%1\": %2")
                          .arg(file, QString::fromLocal8Bit(std::strerror(error))));
    }
    // The umask must not narrow what the inventory file allows.
    ::fchmod(fd, mode);
    ::close(fd);
}

void removeCopy(const QString& file)
{
    for (const char* suffix : {"", "-journal", "-wal", "-shm"})
        ::unlink(QFile::encodeName(file + QLatin1String(suffix)).constData());
}

// Runs the backup to its end; answers SQLite's result.
int copyPages(sqlite3* source, sqlite3* target)
{
    sqlite3_backup* backup = sqlite3_backup_init(target, "main", source, "main");
    if (!backup)
        return sqlite3_errcode(target);
    int result = SQLITE_OK;
    for (int waited = 0;; waited += BusyPauseMs) {
        // All pages in one step: the copy reads one snapshot of the inventory.
        result = sqlite3_backup_step(backup, -1);
        if ((result != SQLITE_BUSY && result != SQLITE_LOCKED) || waited >= BusyWaitMs)
            break;
        QThread::msleep(BusyPauseMs);
    }
    const int finished = sqlite3_backup_finish(backup);
    return result == SQLITE_DONE ? finished : result;
}

} // namespace

void SQLiteBackup::copy(DbConnection& connection, const QString& file)
{
    connection.open();
    sqlite3* source = SQLiteHandle::of(connection);
    if (!source)
        throw DbError(
            QStringLiteral("%1 is no SQLite inventory; back up other databases with their own tools")
                .arg(connection.describe()));
    createEmpty(file, modeOf(connection.sqliteFile()));
    sqlite3* target = nullptr;
    int result
        = sqlite3_open_v2(QFile::encodeName(file).constData(), &target, SQLITE_OPEN_READWRITE, nullptr);
    if (result == SQLITE_OK)
        result = copyPages(source, target);
    const QString reason = QString::fromUtf8(target ? sqlite3_errmsg(target) : sqlite3_errstr(result));
    if (sqlite3_close(target) != SQLITE_OK && result == SQLITE_OK)
        result = SQLITE_ERROR;
    if (result != SQLITE_OK) {
        removeCopy(file);
        throw DbError(
            QStringLiteral("Backing up %1 into \"%2\" failed: %3").arg(connection.describe(), file, reason));
    }
}
