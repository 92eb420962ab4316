#pragma once

#include "platform/shell/CommandCgroup.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

// A program run beside the caller's work, never waited for: with its standard output and error
// handed on line by line, and everything it started ended with it: when it ends, when its time
// runs out, and when this object goes. It ends with one line saying how it ended.
class LimitedProcess : public QObject
{
    Q_OBJECT
public:
    // Lines of output handed on at most; the rest is counted in the closing line.
    static constexpr int MostLines = 100;
    // Bytes of one line handed on at most; the rest of a longer line is dropped, and said so.
    static constexpr int MostLineBytes = 4096;

    // How the processes of a run are held together: a cgroup of its own where the system offers
    // one, else a supervising process that adopts and ends whatever the command leaves behind.
    enum class Containment { Automatic, Cgroup, Supervisor };

    explicit LimitedProcess(QObject* parent = nullptr);
    // A run still going is killed with everything it started.
    ~LimitedProcess() override;

    // Automatic unless set before start().
    void setContainment(Containment containment) { FContainment = containment; }
    // Starts program (a path, or a name found on PATH) with its arguments and environment, gives
    // it input on its standard input and closes that. Ends with finished() in every case.
    void start(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment,
        const QByteArray& input, int timeLimitMs);
    bool running() const { return FProcess.state() != QProcess::NotRunning; }
    // Waits up to ms for the run to end on its own, without serving events; true when it has.
    bool waitForEnd(int ms) { return !running() || FProcess.waitForFinished(ms); }

signals:
    void outputLine(const QString& line);
    // outcome: "exit status N", "killed by signal N", "killed after its time limit of N s" or
    // "could not be started: ...".
    void finished(const QString& outcome);

private:
    void readOutput(bool toTheEnd);
    void addToLine(const char* bytes, qsizetype size);
    void endLine();
    void processFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void processFailed(QProcess::ProcessError error);
    // Ends every process of the run that is still there.
    void endRun();

    QProcess FProcess;
    QTimer FLimit;
    Containment FContainment = Containment::Automatic;
    CommandCgroup FCgroup;
    QByteArray FPartialLine;
    // The line being read is longer than MostLineBytes: the rest up to its end is dropped.
    bool FLineCut = false;
    int FLinesShown = 0;
    int FLinesDropped = 0;
    int FTimeLimitMs = 0;
    bool FTimedOut = false;
    bool FEnded = false;
};
