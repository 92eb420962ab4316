/*
 * Opens a named file or standard input for stream reading and refuses any other kind of file
 * before reading it. Answers an empty string on success or a ready-made message naming the file
 * and the reason.
 */
#include "platform/files/InputFile.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

QString kindOf(mode_t mode)
{
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a named pipe");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    // Character and block devices land here, and so does a failed fstat, since status is zeroed
    // and mode 0 matches no earlier test.
    return QStringLiteral("a device");
}

} // namespace

QString openInputFile(QFile& file, const QString& name)
{
    if (name == QLatin1String("-")) {
        if (!file.open(stdin, QIODevice::ReadOnly))
            return QStringLiteral("Cannot read standard input: %1").arg(file.errorString());
        return {};
    }
    // Not blocking, so that a named pipe opens at once and can be told by its descriptor: the
    // same file that is then read.
    const int descriptor = ::open(QFile::encodeName(name).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (descriptor < 0)
        return QStringLiteral("Cannot read \"%1\": %2")
            .arg(name, QString::fromLocal8Bit(std::strerror(errno)));
    struct stat status {
    };
    // A failed fstat is refused like a non-regular file, so every open descriptor is closed before
    // returning.
    if (::fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        const QString kind = kindOf(status.st_mode);
        ::close(descriptor);
        return QStringLiteral("Cannot read \"%1\": it is %2, not a regular file; give a file, or \"-\" "
                              "and the file on standard input")
            .arg(name, kind);
    }
    ::fcntl(descriptor, F_SETFL, ::fcntl(descriptor, F_GETFL) & ~O_NONBLOCK);
    // With AutoCloseHandle the QFile closes the descriptor once open succeeds; when open fails the
    // descriptor is still closed here.
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return QStringLiteral("Cannot read \"%1\": %2").arg(name, file.errorString());
    }
    return {};
}
