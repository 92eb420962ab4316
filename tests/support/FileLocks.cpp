/*
 * Counts the POSIX locks this process holds on the given files. It builds a device and inode key
 * for each file with stat and matches those keys against the lines of /proc/locks. A file that
 * cannot be stat'ed adds no key, and an unreadable /proc/locks gives -1.
 */
#include "tests/support/FileLocks.h"

#include <QFile>
#include <QSet>
#include <QString>

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace
{

// "major:minor:inode" as /proc/locks writes it: the device numbers in two-digit hex.
QString lockKey(const QString& file)
{
    struct stat info {
    };
    // A missing file gives an empty key, which the caller drops.
    if (::stat(QFile::encodeName(file).constData(), &info) != 0)
        return {};
    return QStringLiteral("%1:%2:%3")
        .arg(major(info.st_dev), 2, 16, QLatin1Char('0'))
        .arg(minor(info.st_dev), 2, 16, QLatin1Char('0'))
        .arg(static_cast<qulonglong>(info.st_ino));
}

} // namespace

int posixLocksHeld(const QStringList& files)
{
    // A set, so a file named twice, or two names of one inode, adds one key; each matching lock
    // line still counts once.
    QSet<QString> keys;
    for (const QString& file : files)
        if (const QString key = lockKey(file); !key.isEmpty())
            keys.insert(key);
    // The file is read whole: it is small and /proc files have no size.
    QFile locks(QStringLiteral("/proc/locks"));
    if (!locks.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    const QString pid = QString::number(::getpid());
    int held = 0;
    for (const QByteArray& line : locks.readAll().split('\n')) {
        // "1: POSIX  ADVISORY  READ 1234 08:01:5678 128 128"
        const QStringList fields = QString::fromLatin1(line).simplified().split(QLatin1Char(' '));
        // Fields are index, class, mode, access, pid and key. A waiting request starts with "->"
        // and so fails the class test, and blank lines fail the size test.
        if (fields.size() >= 6 && fields.at(1) == QLatin1String("POSIX") && fields.at(4) == pid
            && keys.contains(fields.at(5)))
            ++held;
    }
    return held;
}

QStringList sQLiteFiles(const QString& database)
{
    return {database, database + QStringLiteral("-wal"), database + QStringLiteral("-shm")};
}
