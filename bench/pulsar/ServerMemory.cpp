#include "bench/pulsar/ServerMemory.h"

#include "bench/pulsar/BenchDevices.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/PassTimer.h"
#include "platform/control/ControlChannel.h"
#include "tests/support/TempInventory.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <csignal>

namespace ServerMemory
{

namespace
{

qint64 statusKiB(qint64 pid, const char* field)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(int(qstrlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// The server's control socket lives in a runtime folder of this run, away from a real one.
QProcessEnvironment environmentIn(const QString& folder)
{
    const QString run = QDir(folder).filePath(QStringLiteral("run"));
    QDir(folder).mkdir(QStringLiteral("run"));
    QFile::setPermissions(run, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(run));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), QDir(folder).filePath(QStringLiteral("xdg")));
    return environment;
}

void stop(QProcess& server)
{
    ControlChannel::post(ControlChannel::Close);
    if (server.waitForFinished(10000))
        return;
    ::kill(pid_t(server.processId()), SIGKILL);
    server.waitForFinished(5000);
}

} // namespace

Result measure(int count, int parallel)
{
    Result result;
    const TempInventory temporary(DbEngine::SQLite, TempInventory::Contents::Empty);
    const QString folder = temporary.folder();
    // A copy beside its own settings file: the server reads vigilo.ini from its own folder.
    const QString program = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("pulsar"));
    const QString copy = QDir(folder).filePath(QStringLiteral("pulsar"));
    if (!QFile::copy(program, copy)) {
        BenchOutput::line(QStringLiteral("server: cannot copy ") + program);
        return result;
    }
    const QString inventory = temporary.connectionString();
    BenchDevices::fillInventory(inventory, BenchDevices::answering(count));
    PassTimer::writeSettings(folder, inventory, {parallel, 0});

    QProcess server;
    server.setProcessEnvironment(environmentIn(folder));
    server.setStandardOutputFile(QProcess::nullDevice());
    server.setStandardErrorFile(QDir(folder).filePath(QStringLiteral("pulsar.log")));
    server.start(copy, {});
    if (!server.waitForStarted(10000)) {
        BenchOutput::line(QStringLiteral("server: did not start"));
        return result;
    }
    const qint64 pid = server.processId();
    const QDeadlineTimer deadline(120000 + qint64(count) * 20);
    while (!deadline.hasExpired() && server.state() == QProcess::Running) {
        result.answered = PassTimer::countRows(inventory, QStringLiteral("LastPing is not null"));
        if (result.answered == count)
            break;
        QThread::msleep(200);
    }
    result.peakKiB = statusKiB(pid, "VmHWM:");
    result.residentKiB = statusKiB(pid, "VmRSS:");
    stop(server);
    BenchOutput::line(
        QStringLiteral("  pulsar, Parallel=%1, first pass over %2 devices (%3 answered): peak RSS %4 MB, "
                       "RSS after the pass %5 MB")
            .arg(parallel)
            .arg(count)
            .arg(result.answered)
            .arg(result.peakKiB * 1024 / 1e6, 0, 'f', 1)
            .arg(result.residentKiB * 1024 / 1e6, 0, 'f', 1));
    return result;
}

} // namespace ServerMemory
