#include "platform/shell/LimitedProcess.h"

#include "platform/shell/CommandSupervisor.h"

#include <signal.h>
#include <unistd.h>

namespace
{

// How long the end of a run may take before its process group is killed outright.
constexpr int EndGraceMs = 2000;

// The bytes up to the last whole UTF-8 character: a line cut at a byte count may have split one.
qsizetype wholeCharacters(const QByteArray& bytes)
{
    qsizetype start = bytes.size() - 1;
    while (start > 0 && (uchar(bytes[start]) & 0xC0) == 0x80)
        --start;
    if (start < 0)
        return 0;
    const uchar lead = uchar(bytes[start]);
    const qsizetype length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    return bytes.size() - start < length ? start : bytes.size();
}

} // namespace

LimitedProcess::LimitedProcess(QObject* parent)
    : QObject(parent)
{
    FProcess.setProcessChannelMode(QProcess::MergedChannels);
    FLimit.setSingleShot(true);
    connect(&FLimit, &QTimer::timeout, this, [this] {
        if (!FTimedOut) {
            FTimedOut = true;
            endRun();
            FLimit.start(EndGraceMs);
        } else if (const qint64 pid = FProcess.processId(); pid > 0) {
            ::kill(-pid_t(pid), SIGKILL);
        }
    });
    connect(&FProcess, &QProcess::readyRead, this, [this] { readOutput(false); });
    connect(&FProcess, &QProcess::finished, this, &LimitedProcess::processFinished);
    connect(&FProcess, &QProcess::errorOccurred, this, &LimitedProcess::processFailed);
}

LimitedProcess::~LimitedProcess()
{
    FProcess.disconnect(this);
    if (running()) {
        endRun();
        const qint64 pid = FProcess.processId();
        if (!FProcess.waitForFinished(EndGraceMs) && pid > 0) {
            ::kill(-pid_t(pid), SIGKILL);
            FProcess.waitForFinished(EndGraceMs);
        }
    }
    FCgroup.remove();
}

void LimitedProcess::start(const QString& program, const QStringList& arguments,
    const QProcessEnvironment& environment, const QByteArray& input, int timeLimitMs)
{
    FProcess.setProcessEnvironment(environment);
    FTimeLimitMs = timeLimitMs;
    if (FContainment == Containment::Cgroup
        || (FContainment == Containment::Automatic && CommandCgroup::unavailable().isEmpty()))
        FCgroup.make();
    const int join = FCgroup.joinDescriptor();
    // A session of its own: no terminal, so that nothing it runs can wait on one. In a cgroup it
    // joins before the command runs, so that all it starts is in there too.
    FProcess.setChildProcessModifier([join] {
        ::setsid();
        if (join >= 0)
            (void)!::write(join, "0", 1);
    });
    // Not waited for: the limit and the input begin once the program runs.
    connect(&FProcess, &QProcess::started, this, [this, input, timeLimitMs] {
        FLimit.start(timeLimitMs);
        // Written as the program reads; a program that never reads gets its input dropped with it.
        FProcess.write(input);
        FProcess.closeWriteChannel();
    });
    if (FCgroup.made())
        FProcess.start(program, arguments);
    else
        FProcess.start(
            CommandSupervisor::program(), CommandSupervisor::arguments(::getpid(), program, arguments));
}

void LimitedProcess::endRun()
{
    const qint64 pid = FProcess.processId();
    if (FCgroup.made()) {
        FCgroup.killAll();
        // Should joining the cgroup have failed, its group at least ends.
        if (pid > 0)
            ::kill(-pid_t(pid), SIGKILL);
    } else if (pid > 0) {
        // The supervisor ends everything the command started, and then itself.
        ::kill(pid_t(pid), SIGTERM);
    }
}

void LimitedProcess::readOutput(bool toTheEnd)
{
    // Read in pieces and kept up to a line's bound, so that output without line ends costs no
    // more than a line.
    const QByteArray chunk = FProcess.readAll();
    qsizetype from = 0;
    while (from < chunk.size()) {
        const qsizetype end = chunk.indexOf('\n', from);
        addToLine(chunk.constData() + from, (end < 0 ? chunk.size() : end) - from);
        if (end < 0)
            break;
        endLine();
        from = end + 1;
    }
    if (toTheEnd && (!FPartialLine.isEmpty() || FLineCut))
        endLine();
}

void LimitedProcess::addToLine(const char* bytes, qsizetype size)
{
    if (FLinesShown >= MostLines)
        return;
    const qsizetype room = MostLineBytes - FPartialLine.size();
    if (size > room) {
        FLineCut = true;
        size = room;
    }
    FPartialLine.append(bytes, size);
}

void LimitedProcess::endLine()
{
    if (FLinesShown < MostLines) {
        ++FLinesShown;
        if (FLineCut)
            emit outputLine(QString::fromUtf8(FPartialLine.left(wholeCharacters(FPartialLine)))
                + QStringLiteral(" ... (line cut at %1 bytes)").arg(MostLineBytes));
        else
            emit outputLine(QString::fromUtf8(FPartialLine));
    } else {
        ++FLinesDropped;
    }
    FPartialLine.clear();
    FLineCut = false;
}

void LimitedProcess::processFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    if (FEnded)
        return;
    FEnded = true;
    FLimit.stop();
    readOutput(true);
    // What the command left running in its cgroup ends with it.
    FCgroup.remove();
    QString outcome = FTimedOut
        ? QStringLiteral("killed after its time limit of %1 s").arg(FTimeLimitMs / 1000.0)
        : exitStatus == QProcess::CrashExit ? QStringLiteral("killed by signal %1").arg(exitCode)
                                            : QStringLiteral("exit status %1").arg(exitCode);
    if (FLinesDropped > 0)
        outcome += QStringLiteral(" (%1 more line(s) of output not shown)").arg(FLinesDropped);
    emit finished(outcome);
}

void LimitedProcess::processFailed(QProcess::ProcessError error)
{
    // Only a start that failed ends the run here; every other error comes before finished().
    if (error != QProcess::FailedToStart || FEnded)
        return;
    FEnded = true;
    FCgroup.remove();
    emit finished(QStringLiteral("could not be started: ") + FProcess.errorString());
}
