/*
 * Wraps QProcess with bounded waits and signals sent by the remembered process id; output is
 * drained into buffers that keep growing until the next start. stop and kill wait through
 * waitForExit, which also collects output, and run combines start, wait and kill for one-shot
 * programs.
 */
#include "tests/support/ProcessRunner.h"

#include <csignal>
#include <sys/types.h>

namespace
{

constexpr int KillWaitMs = 5000;

} // namespace

ProcessRunner::ProcessRunner()
{
    FProcess.setReadChannel(QProcess::StandardError);
}

ProcessRunner::~ProcessRunner()
{
    // A program still running when the runner goes gets 2 s for SIGTERM, then SIGKILL.
    if (isRunning())
        stop(2000);
}

void ProcessRunner::setWorkingDirectory(const QString& folder)
{
    FProcess.setWorkingDirectory(folder);
}

void ProcessRunner::setEnvironment(const QProcessEnvironment& environment)
{
    FProcess.setProcessEnvironment(environment);
}

QProcessEnvironment ProcessRunner::environment() const
{
    const QProcessEnvironment set = FProcess.processEnvironment();
    // An empty set means QProcess passes the parent's environment, so that is reported.
    return set.isEmpty() ? QProcessEnvironment::systemEnvironment() : set;
}

bool ProcessRunner::start(const QString& program, const QStringList& arguments, int timeoutMs)
{
    // Buffers restart with each start, so a second program's output is not mixed with the first's.
    FOutput.clear();
    FError.clear();
    FProcess.start(program, arguments);
    if (!FProcess.waitForStarted(timeoutMs)) {
        kill();
        return false;
    }
    FPid = FProcess.processId();
    return true;
}

void ProcessRunner::writeInput(const QByteArray& input)
{
    FProcess.write(input);
    FProcess.waitForBytesWritten(10000);
    FProcess.closeWriteChannel();
}

bool ProcessRunner::isRunning()
{
    return FProcess.state() != QProcess::NotRunning;
}

void ProcessRunner::collect()
{
    // Reading drains QProcess's buffers, so the bytes are appended here; every accessor collects
    // first.
    FOutput += FProcess.readAllStandardOutput();
    FError += FProcess.readAllStandardError();
}

bool ProcessRunner::waitForExit(int timeoutMs)
{
    if (isRunning())
        FProcess.waitForFinished(timeoutMs);
    // Collects even on timeout, so output written so far is not lost.
    collect();
    return !isRunning();
}

int ProcessRunner::exitCode() const
{
    return FProcess.exitCode();
}

bool ProcessRunner::crashed() const
{
    return FProcess.exitStatus() == QProcess::CrashExit;
}

void ProcessRunner::signal(int signalNumber)
{
    // No signal goes out before a successful start or after the program ended.
    if (FPid > 0 && isRunning())
        ::kill(pid_t(FPid), signalNumber);
}

bool ProcessRunner::stop(int graceMs)
{
    signal(SIGTERM);
    if (waitForExit(graceMs))
        return true;
    kill();
    return false;
}

void ProcessRunner::kill()
{
    signal(SIGKILL);
    waitForExit(KillWaitMs);
}

QByteArray ProcessRunner::standardOutput()
{
    collect();
    return FOutput;
}

QByteArray ProcessRunner::standardError()
{
    collect();
    return FError;
}

bool ProcessRunner::errorContains(const QString& text, qsizetype from)
{
    collect();
    return FError.indexOf(text.toUtf8(), from) >= 0;
}

ProcessRunner::Result ProcessRunner::run(const QString& program, const QStringList& arguments, int timeoutMs,
    const QProcessEnvironment& environment, const QString& workingDirectory)
{
    ProcessRunner runner;
    runner.setEnvironment(environment);
    if (!workingDirectory.isEmpty())
        runner.setWorkingDirectory(workingDirectory);
    Result result;
    if (!runner.start(program, arguments, timeoutMs))
        return result;
    result.started = true;
    result.finished = runner.waitForExit(timeoutMs);
    // A program past the limit is killed, so its result has finished false and exitCode -1 from
    // the crash exit.
    if (!result.finished)
        runner.kill();
    result.exitCode = runner.crashed() ? -1 : runner.exitCode();
    result.standardOutput = runner.standardOutput();
    result.standardError = runner.standardError();
    return result;
}
