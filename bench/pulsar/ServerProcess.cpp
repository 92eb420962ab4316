/*
 * Sets up the real pulsar program to run as a server from a folder of its own. copyInto puts the
 * program there. environmentIn gives it a private runtime folder, no display and an offscreen Qt
 * platform. start launches it with that environment and points this process's own runtime folder
 * at the same place.
 */
#include "bench/pulsar/ServerProcess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>

namespace ServerProcess
{

QProcessEnvironment environmentIn(const QString& folder)
{
    const QString run = QDir(folder).filePath(QStringLiteral("run"));
    QDir(folder).mkdir(QStringLiteral("run"));
    // The runtime folder holding the socket and lock gets owner-only read, write and search
    // access.
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), run);
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    // XDG_CONFIG_DIRS points at folder/xdg, which this code does not create.
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QDir(folder).filePath(QStringLiteral("xdg")));
    return environment;
}

QString copyInto(const QString& folder)
{
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pulsar"));
    const QString copy = QDir(folder).filePath(QStringLiteral("pulsar"));
    // QFile::copy does not overwrite, so an existing copy in folder gives an empty result.
    return QFile::copy(program, copy) ? copy : QString();
}

bool start(QProcess& server, const QString& folder, const QString& copy)
{
    const QProcessEnvironment environment = environmentIn(folder);
    // The variable is also set in this process, so its ControlChannel requests reach this server.
    // A later start moves them to the newer server.
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(environment.value(QStringLiteral("XDG_RUNTIME_DIR"))));
    server.setProcessEnvironment(environment);
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QDir(folder).filePath(QStringLiteral("pulsar.log")));
    server.start(copy, {});
    return server.waitForStarted(10000);
}

} // namespace ServerProcess
