/*
 * Writes the content to a file in a temporary folder, gives the calling thread a mount namespace
 * of its own with private propagation, and bind-mounts the copy over the given path.
 */
#include "tests/support/PrivateEtcFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <system_error>

namespace
{

[[noreturn]] void fail(const QString& what)
{
    // errno is read when this runs, so call it straight after the failing call.
    throw std::runtime_error(what.toStdString() + ": " + std::generic_category().message(errno));
}

} // namespace

PrivateEtcFile::PrivateEtcFile(const QString& path, const QByteArray& content)
{
    const QString copy = FFolder.filePath(QFileInfo(path).fileName());
    QFile file(copy);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) < 0 || !file.flush())
        throw std::runtime_error("cannot write the private " + path.toStdString());
    file.close();
    if (::unshare(CLONE_NEWNS) != 0)
        fail(QStringLiteral("cannot make a mount namespace for the private ") + path);
    // Recursive private propagation keeps the bind below from showing in the host's mount
    // namespace.
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        fail(QStringLiteral("cannot make the mounts private"));
    if (::mount(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData(), nullptr, MS_BIND,
            nullptr)
        != 0)
        fail(QStringLiteral("cannot bind the private file over ") + path);
}
