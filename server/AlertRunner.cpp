#include "server/AlertRunner.h"

#include "text/Counted.h"
#include "inventory/DayCount.h"
#include "platform/shell/LimitedProcess.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace
{

// ISO 8601 in local time with its offset; "" for a time never set.
QString isoTime(double dayCount)
{
    if (dayCount == 0)
        return QString();
    const QDateTime local = fromDayCount(dayCount);
    return local.toOffsetFromUtc(local.offsetFromUtc()).toString(Qt::ISODate);
}

// A value on one line of the input of a "many" run: its separators would split it.
QString field(const QString& text)
{
    QString field = text;
    for (QChar& c : field)
        if (c == u'\t' || c == u'\n' || c == u'\r')
            c = u' ';
    return field;
}

} // namespace

AlertRunner::AlertRunner(Reports reports, QObject* parent)
    : QObject(parent)
    , FReports(std::move(reports))
{
}

AlertRunner::~AlertRunner()
{
    const std::size_t notStarted = FWaiting.size();
    FWaiting.clear();
    // Runs just started (the last rows of the pass were written as the server closed) get a
    // moment to end; those that do are told as always and leave the list.
    const QDeadlineTimer grace(ClosingGraceMs);
    const QList<LimitedProcess*> running = FProcesses;
    for (LimitedProcess* process : running)
        process->waitForEnd(int(grace.remainingTime()));
    if (!FProcesses.isEmpty() || notStarted > 0)
        FReports.writeDetail(QStringLiteral("Alerts: the server ends; %1 killed, %2 not started")
                                 .arg(counted(FProcesses.size(), QStringLiteral("run")))
                                 .arg(notStarted));
    // Each ends its run and everything the run started.
    qDeleteAll(FProcesses);
}

void AlertRunner::configure(const AlertSettings::Alerts& settings)
{
    const QStringList words = QProcess::splitCommand(settings.command);
    FProgram = words.value(0);
    FArguments = words.mid(1);
    FTimeLimitMs = settings.timeLimit * 1000;
    FFlood = settings.flood;
}

QString AlertRunner::resolvedProgram() const
{
    if (FProgram.contains(u'/')) {
        const QFileInfo file(FProgram);
        return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
    }
    return QStandardPaths::findExecutable(FProgram);
}

void AlertRunner::send(const QList<AlertChange>& changes)
{
    if (changes.isEmpty() || !enabled())
        return;
    // Checked once for the whole pass, so that a missing program gives one status, not one a device.
    if (resolvedProgram().isEmpty()) {
        const QString why = FProgram.contains(u'/') ? QStringLiteral("it is not an executable file")
                                                    : QStringLiteral("it is not found on PATH");
        FReports.showStatus(QStringLiteral("Alerts: cannot run \"%1\": %2 (Command= in section [%3] of the "
                                           "settings file); %4 not told")
                                .arg(FProgram, why, AlertSettings::Section,
                                    counted(changes.size(), QStringLiteral("change"))));
        return;
    }
    // Each run starts as soon as it is queued, so that the runs going take no place in the queue.
    qsizetype dropped = 0;
    if (changes.size() > FFlood) {
        dropped += queue(manyChanges(changes)) ? 0 : changes.size();
    } else {
        for (const AlertChange& change : changes) {
            dropped += queue(oneChange(change)) ? 0 : 1;
            startWaiting();
        }
    }
    // One status for the pass, however many were dropped.
    if (dropped > 0)
        FReports.showStatus(QStringLiteral("Alerts: %1 dropped, since %2 wait already")
                                .arg(counted(dropped, QStringLiteral("event")),
                                    counted(MostWaiting, QStringLiteral("run"))));
    startWaiting();
}

AlertRunner::Run AlertRunner::oneChange(const AlertChange& change) const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VIGILO_EVENT"), change.eventName());
    environment.insert(QStringLiteral("VIGILO_ADDRESS"), change.address);
    environment.insert(QStringLiteral("VIGILO_DEVICE"), change.device);
    environment.insert(QStringLiteral("VIGILO_SITE"), change.site);
    environment.insert(QStringLiteral("VIGILO_ROLE"), change.role);
    environment.insert(QStringLiteral("VIGILO_LAST_ANSWER"), isoTime(change.lastAnswer));
    environment.insert(QStringLiteral("VIGILO_TIME"), isoTime(change.time));
    if (change.event == AlertChange::Event::Ack) {
        environment.insert(QStringLiteral("VIGILO_ACK_BY"), change.by);
        environment.insert(QStringLiteral("VIGILO_ACK_COMMENT"), change.comment);
    }
    if (change.event == AlertChange::Event::Down && change.behind >= 0)
        environment.insert(QStringLiteral("VIGILO_BEHIND"), QString::number(change.behind));
    return {change.eventName() + u' ' + change.address, environment, {}};
}

AlertRunner::Run AlertRunner::manyChanges(const QList<AlertChange>& changes) const
{
    int down = 0;
    int up = 0;
    QByteArray input;
    for (const AlertChange& change : changes) {
        down += change.event == AlertChange::Event::Down;
        up += change.event == AlertChange::Event::Up;
        const QStringList fields {change.eventName(), field(change.address), field(change.device),
            field(change.site), field(change.role), isoTime(change.lastAnswer), isoTime(change.time)};
        input += fields.join(u'\t').toUtf8() + '\n';
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("VIGILO_EVENT"), QStringLiteral("many"));
    environment.insert(QStringLiteral("VIGILO_COUNT"), QString::number(changes.size()));
    environment.insert(QStringLiteral("VIGILO_DOWN"), QString::number(down));
    environment.insert(QStringLiteral("VIGILO_UP"), QString::number(up));
    environment.insert(QStringLiteral("VIGILO_TIME"), isoTime(changes.last().time));
    return {QStringLiteral("many (%1 down, %2 up)").arg(down).arg(up), environment, input};
}

bool AlertRunner::queue(Run run)
{
    // A command that hangs on every run must not make the server hold alerts without end.
    if (FWaiting.size() >= std::size_t(MostWaiting))
        return false;
    FWaiting.push_back(std::move(run));
    return true;
}

void AlertRunner::startWaiting()
{
    while (FRunning < MostRunning && !FWaiting.empty()) {
        const Run run = std::move(FWaiting.front());
        FWaiting.pop_front();
        start(run);
    }
}

void AlertRunner::start(const Run& run)
{
    auto* process = new LimitedProcess(this);
    FProcesses.append(process);
    ++FRunning;
    ++FStarted;
    const QString prefix = QStringLiteral("Alert %1: ").arg(run.label);
    connect(process, &LimitedProcess::outputLine, this,
        [this, prefix](const QString& line) { FReports.writeDetail(prefix + line); });
    connect(process, &LimitedProcess::finished, this, [this, process, prefix](const QString& outcome) {
        FReports.writeDetail(prefix + outcome);
        FProcesses.removeOne(process);
        process->deleteLater();
        --FRunning;
        startWaiting();
    });
    process->start(FProgram, FArguments, run.environment, run.input, FTimeLimitMs);
}
