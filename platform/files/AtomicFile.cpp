#include "platform/files/AtomicFile.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// Makes the rename itself durable; a failure here still leaves a correct file behind.
void syncFolder(const QString& folder)
{
    const int handle = ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY);
    if (handle >= 0) {
        ::fsync(handle);
        ::close(handle);
    }
}

// Gives the temporary file the old file's owner and bits, or newFileMode for a new file.
void takeOverAccess(int handle, const QByteArray& target, mode_t newFileMode)
{
    struct stat old {
    };
    if (::stat(target.constData(), &old) != 0) {
        if (errno != ENOENT)
            throw FileWriteError(systemError(errno));
        if (::fchmod(handle, newFileMode) != 0)
            throw FileWriteError(systemError(errno));
        return;
    }
    if (!S_ISREG(old.st_mode))
        throw FileWriteError(QStringLiteral("it is not a regular file"));
    if (::access(target.constData(), W_OK) != 0)
        throw FileWriteError(QStringLiteral("this user may not write it (%1)").arg(systemError(errno)));
    if ((old.st_uid != ::geteuid() || old.st_gid != ::getegid())
        && ::fchown(handle, old.st_uid, old.st_gid) != 0) {
        throw FileWriteError(QStringLiteral("it belongs to user %1, group %2, and a new copy would not keep "
                                            "that owner (%3)")
                                 .arg(old.st_uid)
                                 .arg(old.st_gid)
                                 .arg(systemError(errno)));
    }
    // After the owner: changing the owner may clear set-id bits.
    if (::fchmod(handle, old.st_mode & 07777) != 0)
        throw FileWriteError(systemError(errno));
}

} // namespace

// Straight to the descriptor, so that a failure keeps the system's reason (a full disk, a quota),
// which a buffered write loses by the time it is flushed.
void writeAll(int handle, const QByteArray& content)
{
    const char* data = content.constData();
    qint64 left = content.size();
    while (left > 0) {
        const ssize_t written = ::write(handle, data, size_t(left));
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            throw FileWriteError(systemError(written < 0 ? errno : ENOSPC));
        data += written;
        left -= written;
    }
}

FileWriteError::FileWriteError(const QString& reason)
    : std::runtime_error(reason.toStdString())
    , FReason(reason)
{
}

void writeFileAtomically(const QString& fileName, const QByteArray& content, mode_t newFileMode)
{
    const QFileInfo named(fileName);
    const QFileInfo target(named.isSymLink() ? named.symLinkTarget() : named.absoluteFilePath());
    const QByteArray targetPath = QFile::encodeName(target.absoluteFilePath());

    QTemporaryFile temp(
        target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX"));
    if (!temp.open())
        throw FileWriteError(temp.errorString());
    takeOverAccess(temp.handle(), targetPath, newFileMode);
    writeAll(temp.handle(), content);
    if (::fsync(temp.handle()) != 0)
        throw FileWriteError(systemError(errno));
    if (::rename(QFile::encodeName(temp.fileName()).constData(), targetPath.constData()) != 0)
        throw FileWriteError(systemError(errno));
    temp.setAutoRemove(false);
    syncFolder(target.absolutePath());
}
