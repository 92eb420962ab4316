/*
 * Runs a program with QProcess and waits for it synchronously. Result then reports either a
 * problem, or the time, exit code and both outputs.
 */
#include "bench/pulsar/BoundedRun.h"

#include <QElapsedTimer>
#include <QProcess>

#include <csignal>

namespace BoundedRun
{

Result run(const QString& program, const QStringList& arguments, int limitMs)
{
    Result result;
    QProcess process;
    QElapsedTimer timer;
    timer.start();
    process.start(program, arguments);
    if (!process.waitForStarted(5000)) {
        result.problem = QStringLiteral("%1 did not start: %2").arg(program, process.errorString());
        return result;
    }
    if (!process.waitForFinished(limitMs)) {
        ::kill(pid_t(process.processId()), SIGKILL);
        process.waitForFinished(5000);
        result.problem = QStringLiteral("%1 took longer than %2 ms and was killed").arg(program).arg(limitMs);
        return result;
    }
    result.ms = timer.elapsed();
    // A crash reports -1 rather than QProcess's exit code.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

} // namespace BoundedRun
