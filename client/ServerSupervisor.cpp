/*
 * Supervises the ping server in the client's folder and builds the indicator's look. The
 * constructor decides once, by whether the program file exists, if supervision is offered.
 * ShowServerState makes the probe on its first call and refreshes it, and readRoll reads the
 * inventory's list of servers. look combines the probe's state with that list, and lookChanged is
 * emitted after each refresh so that the indicator is redrawn. Commands go through the control
 * channel; when the server does not respond, the operator may end it. Restart starts a new
 * detached server when none runs, or when the old one was ended.
 */
#include "client/ServerSupervisor.h"

#include "settings/InstallPaths.h"
#include "framework/app/MessageBox.h"
#include "platform/autostart/Autostart.h"
#include "platform/control/ControlChannel.h"
#include "platform/control/ServerProbe.h"
#include "platform/control/ServerTermination.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <exception>

namespace
{

const QString ServerProgramName = QStringLiteral("pulsar");

// Where the server's dated status lines go when the client starts it: the file scripts/start-pulsar
// uses too (InstallPaths::serverLogFile), never the client's own standard error, which the server
// would outlive.
QString serverLogFile(const QString& program)
{
    // The log's place is derived from the program's folder, and its folder is created first so
    // that the open below can succeed on a fresh install.
    const QString log = InstallPaths::serverLogFile(QFileInfo(program).absolutePath());
    QDir().mkpath(QFileInfo(log).absolutePath());
    return log;
}

// Starts the server detached, in a session of its own, so that it leaves no zombie behind and
// outlives the client; its output is appended to its log file, or dropped when that cannot be
// written (the tray's tooltip still shows every status).
void StartServer(const QString& program)
{
    QString log = serverLogFile(program);
    QFile file(log);
    if (file.open(QIODevice::Append | QIODevice::Text)) {
        // A marker line with the local time to the second separates each start made by the client
        // from the server's earlier output.
        file.write(QStringLiteral("--- %1 vigilo: Server > Restart\n")
                       .arg(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")))
                       .toUtf8());
        file.close();
    } else {
        // When the log cannot be opened, output goes to the null device, so the server still
        // starts.
        log = QProcess::nullDevice();
    }
    QProcess server;
    server.setProgram(program);
    // Standard input comes from the null device, so the detached server never reads from the
    // client's terminal.
    server.setStandardInputFile(QProcess::nullDevice());
    server.setStandardOutputFile(log, QIODevice::Append);
    server.setStandardErrorFile(log, QIODevice::Append);
    server.startDetached();
}

} // namespace

// FOffered is decided here only: a program placed in the folder later is not offered until the
// client starts again.
ServerSupervisor::ServerSupervisor(const QString& programFolder, QWidget* window)
    : QObject(window)
    , FProgramFolder(programFolder)
    , FWindow(window)
    , FOffered(QFileInfo::exists(program()))
{
}

QString ServerSupervisor::program() const
{
    return QDir(FProgramFolder).filePath(ServerProgramName);
}

void ServerSupervisor::ShowServerState()
{
    if (!FOffered)
        return;
    // The probe's stateChanged is forwarded as lookChanged, so an answer that arrives later
    // through the event loop redraws the indicator too.
    if (!FProbe) {
        FProbe = new ServerProbe(this);
        connect(FProbe, &ServerProbe::stateChanged, this, &ServerSupervisor::lookChanged);
    }
    FProbe->refresh();
    emit lookChanged();
}

void ServerSupervisor::readRoll(DbConnection& connection)
{
    try {
        // On failure FRoll keeps the servers read last time, so the tip shows both the error and
        // the last known servers.
        FRoll = ServerRoll::read(connection);
        FRollError.clear();
    } catch (const std::exception& error) {
        FRollError = QString::fromUtf8(error.what()).trimmed();
    }
    emit lookChanged();
}

ServerSupervisor::Look ServerSupervisor::look() const
{
    return withRoll(localLook());
}

ServerSupervisor::Look ServerSupervisor::withRoll(Look local) const
{
    // Nothing read from the inventory, and no error: the look of the server beside the client
    // stands as it is.
    if (FRoll.isEmpty() && FRollError.isEmpty())
        return local;
    // One time is taken for all the servers, so that the summary, the state of each server and the
    // test of the alerts agree with each other.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    QStringList lines;
    if (!local.tip.isEmpty())
        lines << local.tip;
    if (!FRollError.isEmpty())
        lines << QStringLiteral("The inventory's servers cannot be read: ") + FRollError;
    if (!FRoll.isEmpty())
        lines << QStringLiteral("The inventory is served by %1 (silent: no pass for %2 s):")
                     .arg(FRoll.summary(now))
                     .arg(FRoll.silentAfterSeconds());
    for (const PingServers::Server& server : FRoll.servers()) {
        const QString last = server.pass.ended.isValid()
            ? server.pass.ended.toLocalTime().toString(QStringLiteral("dd.MM.yy hh:mm:ss"))
            : QStringLiteral("none yet");
        lines << QStringLiteral("  %1: %2, last pass %3").arg(ServerRoll::describe(server), FRoll.stateOf(server, now), last);
    }
    if (FRoll.alertsDiffer(now))
        lines << QStringLiteral("Their [Alerts] settings differ: a device's alerts depend on which server pings it.");
    // The colour and caption of the local look are kept, and only the tip is replaced by the lines
    // built above.
    Look look {local.colour, local.caption, lines.join(u'\n')};
    // The server beside the client speaks first when it is not pinging: the menu acts on it.
    const bool localTrouble = FProbe && FProbe->state() != ServerProbe::State::Pinging;
    if (localTrouble || FRoll.isEmpty())
        return look;
    const int silent = FRoll.silentCount(now);
    const qsizetype count = FRoll.servers().size();
    // The cases are tried in order: any silent server gives red ("1 of 3 Servers Silent"), then
    // differing alerts give yellow, then several servers give green. A single server with no probe
    // gives green too. A single server while the probe pings keeps the local look.
    if (silent > 0) {
        look.colour = QColor(255, 96, 96);
        look.caption = QStringLiteral("%1 of %2 Servers Silent").arg(silent).arg(count);
    } else if (FRoll.alertsDiffer(now)) {
        look.colour = QColor(255, 255, 0);
        look.caption = QStringLiteral("Servers Alert Differently");
    } else if (count > 1) {
        look.colour = QColor(0, 255, 0);
        look.caption = QStringLiteral("%1 Servers Running").arg(count);
    } else if (!FProbe) {
        look.colour = QColor(0, 255, 0);
        look.caption = QStringLiteral("Server is Running");
    }
    return look;
}

ServerSupervisor::Look ServerSupervisor::localLook() const
{
    // With no probe, the colour is invalid and the texts are empty; withRoll can still fill them
    // from the inventory.
    if (!FProbe)
        return {};
    const qint64 process = FProbe->process();
    // The process number appears in the tip only when it is positive.
    const QString which = process > 0 ? QStringLiteral(" (process %1)").arg(process) : QString();
    switch (FProbe->state()) {
    case ServerProbe::State::NotRunning:
        return {QColor(255, 255, 0), QStringLiteral("Server is NOT Running"),
            QStringLiteral("No ping server runs; Server > Restart starts one.")};
    case ServerProbe::State::Pinging:
        return {QColor(0, 255, 0), QStringLiteral("Server is Running"),
            QStringLiteral("The ping server%1 runs and pings.").arg(which)};
    case ServerProbe::State::Stopped:
        return {QColor(255, 255, 0), QStringLiteral("Server is Stopped"),
            QStringLiteral("The ping server%1 runs but does not ping; Server > Restart resumes.").arg(which)};
    case ServerProbe::State::NotResponding:
        return {QColor(255, 96, 96), QStringLiteral("Server NOT Responding"),
            QStringLiteral("The ping server%1 lives but does not answer; no second one is started "
                           "beside it. End it (kill) before starting another.")
                .arg(which)};
    }
    // Reached only for a state that none of the cases names.
    return {};
}

void ServerSupervisor::restart()
{
    // A server that lives keeps its place even when it does not answer: a second one beside it
    // would ping too, and could not be found once the first one ends. Only the operator may end it.
    if (ControlChannel::serverProcess() == 0 || !sendCommand(ControlChannel::ServerRestart))
        StartServer(program());
}

void ServerSupervisor::stop()
{
    sendCommand(ControlChannel::ServerStop);
}

void ServerSupervisor::close()
{
    sendCommand(ControlChannel::Close);
}

bool ServerSupervisor::sendCommand(int message)
{
    const ControlChannel::CommandResult result = ControlChannel::command(message);
    // True means the command was handled or the matter was left to the operator; false means no
    // server is running now.
    if (result == ControlChannel::CommandResult::NotRunning)
        return false;
    if (result == ControlChannel::CommandResult::Done) {
        ShowServerState();
        return true;
    }
    // Nothing is left waiting for the server: it drops the command when it goes on.
    const qint64 pid = ControlChannel::serverProcess();
    // A negative number gives only the warning, with no offer to end, and returns true, so restart
    // starts no second server.
    if (pid == 0)
        return false; // it ended meanwhile
    const bool restart = message == ControlChannel::ServerRestart;
    // Names the command in the message: Restart, Stop, or Close for any other value.
    const QString command = restart             ? QStringLiteral("Restart")
        : message == ControlChannel::ServerStop ? QStringLiteral("Stop")
                                                : QStringLiteral("Close");
    const QString told = QStringLiteral("The ping server%1 does not respond, so %2 was not carried out, "
                                        "and will not be when it goes on.")
                             .arg(pid > 0 ? QStringLiteral(" (process %1)").arg(pid) : QString(), command);
    if (pid < 0) {
        MessageBox::warning(told, FWindow);
        return true;
    }
    const QString question = told
        + QStringLiteral("\n\nEnd it%1? It is asked to terminate, and killed when it has not ended after "
                         "%2 seconds.")
              .arg(restart ? QStringLiteral(" and start a new one") : QString())
              .arg(ServerTermination::GraceMs / 1000);
    // No is the default button; any answer but Yes leaves the server alone and returns true, so no
    // second server is started.
    if (MessageBox::question(question, QMessageBox::Warning, FWindow, QMessageBox::No) != QMessageBox::Yes)
        return true;
    const ServerTermination::Result ended = ServerTermination::end(pid);
    // A failure to end the server is reported and returns true, since the old process may still
    // hold its place.
    if (!ended.ended) {
        MessageBox::error(
            QStringLiteral("The ping server (process %1) was not ended: %2.").arg(pid).arg(ended.error),
            FWindow);
        return true;
    }
    // Once the server has ended, the look is refreshed, and false lets restart start the new one.
    ShowServerState();
    return false;
}

ServerSupervisor::AutoStartItems ServerSupervisor::autoStartItems()
{
    const bool writable = Autostart::writable();
    const bool exists = Autostart::exists();
    // Starting the autostart is enabled only when the entry can be written and none exists, and
    // stopping it only when it can be written and one exists; both are off when it cannot be
    // written.
    return {writable && !exists, writable && exists};
}

void ServerSupervisor::autoStart() const
{
    // The autostart entry points at the same program path the supervisor starts itself.
    Autostart::write(program());
}

void ServerSupervisor::stopAutoStart()
{
    Autostart::remove();
}
