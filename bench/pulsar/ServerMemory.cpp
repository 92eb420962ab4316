/*
 * Measures the resident memory of the real pulsar program over its first pass. measure copies the
 * program into a temporary folder with a SQLite inventory and a settings file, then starts it. It
 * polls the inventory until every device has a LastPing, the server exits or time runs out. It
 * then reads VmHWM and VmRSS from /proc before stopping the server. statusKiB and resetPeak work
 * on any pid.
 */
#include "bench/pulsar/ServerMemory.h"

#include "bench/pulsar/BenchDevices.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/PassTimer.h"
#include "bench/pulsar/ServerProcess.h"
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

bool resetPeak(qint64 pid)
{
    QFile clear(QStringLiteral("/proc/%1/clear_refs").arg(pid));
    // Writing 5 to clear_refs makes Linux reset the peak resident size to the present one. Returns
    // true only when the file opened and exactly one byte was written.
    return clear.open(QIODevice::WriteOnly) && clear.write("5") == 1;
}

void stop(QProcess& server)
{
    // Close goes to the socket under this process's XDG_RUNTIME_DIR, which ServerProcess::start
    // pointed at the server's runtime folder.
    ControlChannel::post(ControlChannel::Close);
    if (server.waitForFinished(10000))
        return;
    ::kill(pid_t(server.processId()), SIGKILL);
    server.waitForFinished(5000);
}

Result measure(int count, int parallel)
{
    Result result;
    const TempInventory temporary(DbEngine::SQLite, TempInventory::Contents::Empty);
    const QString folder = temporary.folder();
    const QString copy = ServerProcess::copyInto(folder);
    if (copy.isEmpty()) {
        BenchOutput::line(QStringLiteral("server: cannot copy the pulsar program into ") + folder);
        return result;
    }
    const QString inventory = temporary.connectionString();
    BenchDevices::fillInventory(inventory, BenchDevices::answering(count));
    PassTimer::writeSettings(folder, inventory, {parallel, 0});

    QProcess server;
    if (!ServerProcess::start(server, folder, copy)) {
        BenchOutput::line(QStringLiteral("server: did not start"));
        return result;
    }
    const qint64 pid = server.processId();
    // The deadline grows with N: 10000 devices give 120 s + 200 s = 320 s.
    const QDeadlineTimer deadline(120000 + qint64(count) * 20);
    while (!deadline.hasExpired() && server.state() == QProcess::Running) {
        result.answered = PassTimer::countRows(inventory, QStringLiteral("LastPing is not null"));
        if (result.answered == count)
            break;
        QThread::msleep(200);
    }
    // Both figures are read before stop, while the pid's /proc entry still exists; an ended
    // process gives -1.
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
