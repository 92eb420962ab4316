#include "server/TMainForm.h"

#include "inventory/DayCount.h"
#include "inventory/Inventory.h"
#include "platform/autostart/Autostart.h"
#include "platform/db/DbError.h"
#include "server/AlertNames.h"
#include "server/JournalStream.h"
#include "server/StatusText.h"
#include "settings/ConnectionSettings.h"
#include "settings/HistorySettings.h"
#include "settings/IniStore.h"
#include "settings/InstallPaths.h"
#include "settings/WebSettings.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFileInfo>
#include <QTimerEvent>

#include <algorithm>
#include <cstdio>

namespace
{

QString ErrorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

QString TMainForm::ServiceTitle()
{
    return QStringLiteral("Pulsar Service");
}

QString TMainForm::DefaultIniFileName()
{
    const QString folder = QCoreApplication::applicationDirPath();
    return InstallPaths::FindSettingsFile(
        ConnectionSettings::ServerFileName(folder), InstallPaths::IsInstalled(folder))
        .readFrom;
}

TMainForm::TMainForm(const QString& iniFileName, const QString& executablePath, QObject* parent)
    : QObject(parent)
    , FIniFileName(iniFileName)
    , FExecutablePath(executablePath)
    , FClaims(ADOConnection1)
    , FPass(ADOConnection1, PassOwner())
    , FAlertRunner({[this](const QString& text) { ShowStatus(text); },
          [](const QString& text) { WriteStatusLine(text); }})
{
    setObjectName(QStringLiteral("MainForm"));
    connect(&FControl, &ControlChannel::messageReceived, this, &TMainForm::PostMessage);
}

TMainForm::~TMainForm()
{
    FTimer.stop();
    CommitBeforeClose();
    FPresence.leave(ADOConnection1);
    CloseConnection();
}

TMainForm::StartResult TMainForm::FormCreate()
{
    switch (FControl.listen()) {
    case ControlChannel::ListenResult::AlreadyRunning:
        WriteStatusLine(ServiceTitle()
            + (FControl.otherProcess() > 0
                    ? QStringLiteral(" is already running (process %1); this copy ends")
                          .arg(FControl.otherProcess())
                    : QStringLiteral(" is already running; this copy ends")));
        PostMessage(WM_CLOSE);
        return StartResult::AlreadyRunning;
    case ControlChannel::ListenResult::Failed:
        // Unseen, it would ping beside a second copy that cannot see it either.
        WriteStatusLine(FControl.errorString()
            + QStringLiteral("; without its control socket no client could find or stop the server, "
                             "so it ends"));
        return StartResult::NoControlSocket;
    case ControlChannel::ListenResult::Listening:
        WriteStatusLine(QStringLiteral("%1 started (process %2, control socket %3)")
                            .arg(ServiceTitle())
                            .arg(QCoreApplication::applicationPid())
                            .arg(ControlChannel::serverName()));
        break;
    }
    SetHint(ServiceTitle());
    PostMessage(WM_SERVER_RESTART);
    return StartResult::Started;
}

PingPass::Owner TMainForm::PassOwner()
{
    return {[this](const QString& text) { ShowStatus(text); },
        [](const QString& text) { WriteStatusLine(text); }, [] { QCoreApplication::processEvents(); },
        [this](bool afterFailedWrite) { return PassInterrupted(afterFailedWrite); }};
}

void TMainForm::PostMessage(int message)
{
    // WM_CLOSE travels as Qt's close event; the other numbers are event types of their own.
    const auto type = message == WM_CLOSE ? QEvent::Close : QEvent::Type(message);
    QCoreApplication::postEvent(this, new QEvent(type));
}

bool TMainForm::event(QEvent* event)
{
    switch (int(event->type())) {
    case WM_SERVER_RESTART:
        WMServerRestart();
        return true;
    case WM_SERVER_STOP:
        WMServerStop();
        return true;
    case QEvent::Close:
        WMClose();
        return true;
    default:
        return QObject::event(event);
    }
}

void TMainForm::timerEvent(QTimerEvent*)
{
    WMTimer();
}

void TMainForm::ShowStatus(const QString& text)
{
    // Statuses carry addresses and error texts from outside: never raw control characters, never
    // without end.
    const QString shown = PrintableStatus(text);
    FLastStatus = shown;
    FWeb.setStatus(shown);
    SetHint(WrapText(shown, StatusColumns));
    WriteStatusLine(shown);
    emit StatusShown(shown);
}

void TMainForm::SetHint(const QString& hint)
{
    FHint = hint;
    if (OnHint)
        OnHint(hint);
}

void TMainForm::WriteStatusLine(const QString& text)
{
    // One write per line, so that lines of a log or a journal never mix; the journal dates them.
    const QString stamp = StandardErrorIsJournal()
        ? QString()
        : QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss "));
    const QByteArray line = (stamp + OneLine(PrintableStatus(text)) + u'\n').toUtf8();
    std::fwrite(line.constData(), 1, size_t(line.size()), stderr);
    std::fflush(stderr);
}

void TMainForm::AppException(QObject* sender, const QString& message)
{
    const QString className
        = sender ? QString::fromLatin1(sender->metaObject()->className()) : QStringLiteral("Application");
    ShowStatus(message + QStringLiteral(" in ") + className + QStringLiteral(" - Service Stopped"));
}

void TMainForm::WMTimer()
{
    if (CountDown <= 1) {
        FTimer.stop();
        CountDown = PassTicks;
        PingDevices();
        // A stop handled between two devices keeps the cycle stopped; a restart re-armed it.
        if (FRunning)
            FTimer.start(TimerPeriodMs, this);
    }
    --CountDown;
}

void TMainForm::PingDevices()
{
    FStopRequested = false;
    QElapsedTimer passTime;
    passTime.start();
    bool ranItsCourse = false;
    try {
        PingTime = NowDayCount();
        if (!FSettingsError.isEmpty())
            throw ConnectionSettings::SettingsError(FSettingsError);
        // The connection stays open between passes; its file must still be the inventory.
        const QString fileChanged = FDatabaseFile.changed(ADOConnection1);
        if (!fileChanged.isEmpty()) {
            FDatabaseFile.close(ADOConnection1);
            throw DbError(fileChanged);
        }
        // A connection the database dropped (restarted between two passes, or found dropped by a
        // statement since) is opened again now, not after this pass has failed on it.
        if (ADOConnection1.lost())
            CloseLostConnection(QStringLiteral("it no longer answers"));
        if (!ADOConnection1.isOpen()) {
            if (NativeLogin)
                ADOConnection1.open();
            else
                ADOConnection1.open(UserName, Password);
            FDatabaseFile.remember(ADOConnection1);
            ConnectionBack();
        }
        // The devices due for this server; with other servers on the inventory it pings its share.
        ShowStatus(QStringLiteral("Pinging %1 Device(s)").arg(FClaims.countDue(PingTime)));
        FPass.run(FClaims, PingTime, FPace);
        ranItsCourse = true;
    } catch (const std::exception& error) {
        // The rows not written are due again in the next pass. That pass opens the connection
        // again, so that a database that went away and came back is found without a restart.
        FPass.discard();
        FClaims.forget();
        const QString status
            = QStringLiteral("Update: ") + SQLiteFileWatch::explained(ADOConnection1, ErrorText(error));
        if (ADOConnection1.lost())
            CloseLostConnection(ErrorText(error));
        else if (FConnectionLost && !ADOConnection1.isOpen())
            ShowQuietStatus(status);
        else
            ShowStatus(status);
        CloseConnection();
    }
    SendAlerts();
    passFigures(passTime, ranItsCourse);
    // A stop handled during the pass has the last word: the cycle is stopped.
    if (FStopRequested && !FClosing && FLastStatus != StoppedStatus())
        ShowStatus(StoppedStatus());
}

void TMainForm::passFigures(const QElapsedTimer& passTime, bool ranItsCourse)
{
    ServerFigures figures = FWeb.figures();
    figures.pass.ended = QDateTime::currentDateTime();
    figures.pass.seconds = double(passTime.nsecsElapsed()) / 1e9;
    figures.pass.devices = FPass.devicesEnded();
    figures.pass.failures = FPass.devicesFailed();
    figures.alertRuns = FAlertRunner.started();
    FWeb.setFigures(figures);
    // A pass that failed has told why; its row keeps the last pass that ran, so that a server
    // that cannot do its work turns silent for the others. A stop in the pass has marked it; a
    // server that ends does not wait for one more write.
    if (!ranItsCourse)
        FPresence.passFailed();
    else if (!FStopRequested && !FClosing && ADOConnection1.isOpen())
        listServer(figures);
}

void TMainForm::listServer(ServerFigures figures)
{
    // A connection the database dropped after the pass is closed as lost, without driver noise.
    if (ADOConnection1.lost()) {
        CloseLostConnection(QStringLiteral("it no longer answers"));
        return;
    }
    const ServerPresence::Report report = FPresence.passEnded(ADOConnection1, figures);
    if (!report.failure.isEmpty() && ADOConnection1.lost()) {
        CloseLostConnection(report.failure);
        return;
    }
    if (!report.news.isEmpty())
        ShowStatus(report.news);
    figures.roll = report.roll;
    FWeb.setFigures(figures);
}

void TMainForm::CloseConnection()
{
    // A connection the database dropped is told as lost before it goes, so that the log says why
    // the next pass opens it again.
    if (!FConnectionLost && ADOConnection1.lost())
        NoteConnectionLost(QStringLiteral("it no longer answers"));
    FDatabaseFile.close(ADOConnection1);
}

void TMainForm::CloseLostConnection(const QString& reason)
{
    NoteConnectionLost(reason);
    FDatabaseFile.close(ADOConnection1);
}

void TMainForm::NoteConnectionLost(const QString& reason)
{
    if (FConnectionLost)
        return;
    FConnectionLost = true;
    ShowStatus(QStringLiteral("Update: lost the connection to %1 (%2); it is opened again at the next pass")
                   .arg(ADOConnection1.describe(), reason.trimmed()));
}

void TMainForm::ConnectionBack()
{
    if (!FConnectionLost)
        return;
    FConnectionLost = false;
    ShowStatus(QStringLiteral("Connected again to %1").arg(ADOConnection1.describe()));
}

void TMainForm::ShowQuietStatus(const QString& text)
{
    // While the connection is lost each pass fails to open it again: the tray shows why, the log
    // has said so once already.
    FLastStatus = PrintableStatus(text);
    FWeb.setStatus(FLastStatus);
    SetHint(WrapText(FLastStatus, StatusColumns));
}

void TMainForm::CommitBeforeClose()
{
    FPass.commitBeforeClose();
    if (FClaims.held() > 0 && ADOConnection1.isOpen()) {
        try {
            FClaims.release();
        } catch (const std::exception& error) {
            ShowStatus(QStringLiteral("Update: ") + ErrorText(error));
        }
    }
    SendAlerts();
}

void TMainForm::SendAlerts()
{
    QList<AlertChange> changes = FPass.takeAlerts();
    if (changes.isEmpty() || !FAlertRunner.enabled())
        return;
    // The names are a courtesy: without them the alert still goes, with the address.
    try {
        if (ADOConnection1.isOpen())
            NameAlertDevices(ADOConnection1, changes);
    } catch (const std::exception& error) {
        WriteStatusLine(
            QStringLiteral("Alerts: the names of the devices could not be read: ") + ErrorText(error));
    }
    FAlertRunner.send(changes);
}

bool TMainForm::PassInterrupted(bool afterFailedWrite) const
{
    // A close lets the pass finish its devices, unless the database has just refused a write:
    // then the rest would only wait on it too.
    return FTerminating || FStopRequested || (afterFailedWrite && FClosing);
}

QString TMainForm::StoppedStatus()
{
    return QStringLiteral("Ping Server Stopped");
}

void TMainForm::WMServerRestart()
{
    FTimer.stop();
    CountDown = 0;
    QCoreApplication::processEvents();
    // The restart has the last word over a stop it handled just now.
    FStopRequested = false;
    CommitBeforeClose();
    CloseConnection();
    LoadSettings();
    FRunning = true;
    FControl.setPinging(true);
    FTimer.start(TimerPeriodMs, this);
}

void TMainForm::LoadSettings()
{
    CloseConnection();
    ADOConnection1.setBaseFolder(QFileInfo(FIniFileName).absolutePath());
    FSettingsError.clear();
    const IniStore ini(FIniFileName);
    FPace = PulsarSettings::ReadPace(ini);
    for (const QString& problem : std::as_const(FPace.problems))
        ShowStatus(problem);
    const AlertSettings::Alerts alerts = AlertSettings::ReadAlerts(ini);
    for (const QString& problem : alerts.problems)
        ShowStatus(problem);
    FAlertRunner.configure(alerts);
    const PulsarSettings::Sites sites = PulsarSettings::ReadSites(ini);
    FClaims.setSites(sites.names);
    for (const QString& problem : sites.problems)
        ShowStatus(problem);
    FPresence.configure(FIniFileName, sites.names, AlertSettings::Digest(alerts));
    const HistorySettings::Kept kept = HistorySettings::ReadKept(ini);
    FPass.setHistoryDays(kept.hourlyDays, kept.dailyDays);
    for (const QString& problem : kept.problems)
        ShowStatus(problem);
    ConnectionSettings::ServerLogin login;
    try {
        login = ConnectionSettings::ReadServerLogin(ini, UserName);
        ADOConnection1.setConnectionString(login.connectionString);
        UserName = login.userName;
        Password = login.password;
        NativeLogin = login.nativeLogin;
    } catch (const ConnectionSettings::SettingsError& error) {
        // Reported by every pass until a restart reads a usable file.
        FSettingsError = ErrorText(error);
        ADOConnection1.setConnectionString(QString());
    }
    startWeb(ini, login);
}

void TMainForm::startWeb(const IniStore& ini, const ConnectionSettings::ServerLogin& login)
{
    // Like every other value the server cannot use, a bad one is told and the server pings on.
    const WebSettings::Web web = WebSettings::ReadWeb(ini);
    for (const QString& problem : web.problems)
        ShowStatus(problem);
    const QString error = FWeb.start(web, login, FSettingsError, ADOConnection1.baseFolder());
    if (!error.isEmpty())
        ShowStatus(QStringLiteral("Web view: %1; it is off").arg(error));
    else if (web.enabled())
        WriteStatusLine(QStringLiteral("Web view on http://%1/ (metrics at /metrics, JSON at /api/devices)%2")
                            .arg(web.authority(),
                                web.token.isEmpty() ? QString() : QStringLiteral(", token required")));
}

void TMainForm::WMServerStop()
{
    FTimer.stop();
    FRunning = false;
    FControl.setPinging(false);
    FStopRequested = true;
    CommitBeforeClose();
    FPresence.stopped(ADOConnection1, StoppedStatus());
    CloseConnection();
    ShowStatus(StoppedStatus());
}

void TMainForm::WMClose()
{
    // A pass in progress finishes its devices first: the application ends once control is back
    // in its event loop.
    FRunning = false;
    FClosing = true;
    FTimer.stop();
    emit Closing();
    QCoreApplication::quit();
}

void TMainForm::Terminate()
{
    FTerminating = true;
    WMClose();
}

void TMainForm::Restart1Click()
{
    PostMessage(WM_SERVER_RESTART);
}

void TMainForm::Stop1Click()
{
    PostMessage(WM_SERVER_STOP);
}

void TMainForm::Close1Click()
{
    PostMessage(WM_CLOSE);
}

TMainForm::AutoStartItems TMainForm::TrayIcon1BeforePopUp() const
{
    if (!Autostart::writable())
        return {};
    const bool exists = Autostart::exists();
    return {!exists, exists};
}

void TMainForm::AutoStart1Click()
{
    Autostart::write(FExecutablePath);
}

void TMainForm::StopAutoStart1Click()
{
    Autostart::remove();
}
