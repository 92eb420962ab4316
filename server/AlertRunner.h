#pragma once

#include "settings/AlertSettings.h"
#include "server/AlertChange.h"

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>

class LimitedProcess;

// Runs the administrator's alert command for the changes of each pass, beside the pass and never
// waited for: a run for each change, or one run with the event "many" when a pass brings more than
// the flood limit. A few run at a time, the others wait their turn; each is killed at its time
// limit. Their output and how each ended go to the detail lines of the server.
class AlertRunner : public QObject
{
    Q_OBJECT
public:
    // Runs at the same time, and runs waiting their turn, at most.
    static constexpr int MostRunning = 4;
    static constexpr int MostWaiting = 200;
    // How long a closing server waits for the runs still going, all together.
    static constexpr int ClosingGraceMs = 2000;

    struct Reports {
        // A status: a command that cannot run, events dropped.
        std::function<void(const QString& text)> showStatus;
        // A line on standard error: the output of a run and how it ended.
        std::function<void(const QString& text)> writeDetail;
    };

    explicit AlertRunner(Reports reports, QObject* parent = nullptr);
    // Runs still going after ClosingGraceMs are killed; waiting ones are not started.
    ~AlertRunner() override;

    void configure(const AlertSettings::Alerts& settings);
    bool enabled() const { return !FProgram.isEmpty(); }
    // Starts (or queues) the runs that tell the changes of one pass.
    void send(const QList<AlertChange>& changes);
    // No run going and none waiting.
    bool idle() const { return FRunning == 0 && FWaiting.empty(); }
    int running() const { return FRunning; }
    // Runs started since the runner was made.
    qint64 started() const { return FStarted; }

private:
    struct Run {
        QString label;
        QProcessEnvironment environment;
        QByteArray input;
    };
    Run oneChange(const AlertChange& change) const;
    Run manyChanges(const QList<AlertChange>& changes) const;
    // The program as it would be started: an executable file, or a name found on PATH; "" when
    // there is none.
    QString resolvedProgram() const;
    // False when the queue is full and the run is dropped.
    bool queue(Run run);
    void startWaiting();
    void start(const Run& run);

    Reports FReports;
    QString FProgram;
    QStringList FArguments;
    int FTimeLimitMs = AlertSettings::DefaultTimeLimit * 1000;
    int FFlood = AlertSettings::DefaultFlood;
    std::deque<Run> FWaiting;
    int FRunning = 0;
    qint64 FStarted = 0;
    QList<LimitedProcess*> FProcesses;
};
