#pragma once

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTimer>

// A program run beside the caller's work, never waited for: in a process group of its own, with
// its standard output and error handed on line by line, and killed together with whatever it
// started once its time runs out. It ends with one line saying how it ended.
class LimitedProcess : public QObject
{
    Q_OBJECT
public:
    // Lines of output handed on at most; the rest is counted in the closing line.
    static constexpr int MostLines = 100;

    explicit LimitedProcess(QObject* parent = nullptr);
    // A run still going is killed with its group.
    ~LimitedProcess() override;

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
    void ReadOutput(bool toTheEnd);
    void ProcessFinished(int exitCode, QProcess::ExitStatus exitStatus);
    void ProcessFailed(QProcess::ProcessError error);
    void KillGroup();

    QProcess FProcess;
    QTimer FLimit;
    QByteArray FPartialLine;
    int FLinesShown = 0;
    int FLinesDropped = 0;
    bool FTimedOut = false;
    bool FEnded = false;
};
