#include "platform/shell/LimitedProcess.h"

#include <signal.h>
#include <unistd.h>

LimitedProcess::LimitedProcess(QObject* parent)
    : QObject(parent)
{
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    // A group of its own, so that the limit also ends what a script started; no terminal, so
    // that nothing it runs can wait on one.
    FProcess.setChildProcessModifier([] { ::setsid(); });
    FLimit.setSingleShot(true);
    connect(&FLimit, &QTimer::timeout, this, [this] {
        FTimedOut = true;
        KillGroup();
    });
    connect(&FProcess, &QProcess::readyRead, this, [this] { ReadOutput(false); });
    connect(&FProcess, &QProcess::finished, this, &LimitedProcess::ProcessFinished);
    connect(&FProcess, &QProcess::errorOccurred, this, &LimitedProcess::ProcessFailed);
}

LimitedProcess::~LimitedProcess()
{
    FProcess.disconnect(this);
    if (!running())
        return;
    KillGroup();
    FProcess.waitForFinished(1000);
}

void LimitedProcess::start(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment, const QByteArray& input, int timeLimitMs)
{
    FProcess.setProcessEnvironment(environment);
    // Not waited for: the limit and the input begin once the program runs.
    connect(&FProcess, &QProcess::started, this, [this, input, timeLimitMs] {
        FLimit.start(timeLimitMs);
        // Written as the program reads; a program that never reads gets its input dropped with it.
        FProcess.write(input);
        FProcess.closeWriteChannel();
    });
    FProcess.start(program, arguments);
}

void LimitedProcess::KillGroup()
{
    const qint64 pid = FProcess.processId();
    if (pid > 0)
        ::kill(-pid_t(pid), SIGKILL);
}

void LimitedProcess::ReadOutput(bool toTheEnd)
{
    FPartialLine += FProcess.readAll();
    qsizetype end = 0;
    while ((end = FPartialLine.indexOf('\n')) >= 0 || (toTheEnd && !FPartialLine.isEmpty())) {
        const QByteArray line = end >= 0 ? FPartialLine.left(end) : FPartialLine;
        FPartialLine.remove(0, end >= 0 ? end + 1 : FPartialLine.size());
        if (FLinesShown < MostLines) {
            ++FLinesShown;
            emit outputLine(QString::fromUtf8(line));
        } else {
            ++FLinesDropped;
        }
    }
}

void LimitedProcess::ProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (FEnded)
        return;
    FEnded = true;
    FLimit.stop();
    ReadOutput(true);
    QString outcome = FTimedOut
        ? QStringLiteral("killed after its time limit of %1 s").arg(FLimit.interval() / 1000.0)
        : exitStatus == QProcess::CrashExit ? QStringLiteral("killed by signal %1").arg(exitCode)
                                            : QStringLiteral("exit status %1").arg(exitCode);
    if (FLinesDropped > 0)
        outcome += QStringLiteral(" (%1 more line(s) of output not shown)").arg(FLinesDropped);
    emit finished(outcome);
}

void LimitedProcess::ProcessFailed(QProcess::ProcessError error)
{
    // Only a start that failed ends the run here; every other error comes before finished().
    if (error != QProcess::FailedToStart || FEnded)
        return;
    FEnded = true;
    emit finished(QStringLiteral("could not be started: ") + FProcess.errorString());
}
