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

QString errorText(const std::exception& error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

QString TMainForm::serviceTitle()
{
    return QStringLiteral("Pulsar Service");
}

QString TMainForm::defaultIniFileName()
{
    const QString folder = QCoreApplication::applicationDirPath();
    return InstallPaths::findSettingsFile(
        ConnectionSettings::serverFileName(folder), InstallPaths::isInstalled(folder))
        .readFrom;
}

TMainForm::TMainForm(const QString& iniFileName, const QString& executablePath, QObject* parent)
    : QObject(parent)
    , FIniFileName(iniFileName)
    , FExecutablePath(executablePath)
    , FClaims(ADOConnection1)
    , FPass(ADOConnection1, passOwner())
    , FAlertRunner({[this](const QString& text) { ShowStatus(text); },
          [](const QString& text) { writeStatusLine(text); }})
{
    setObjectName(QStringLiteral("MainForm"));
    connect(&FControl, &ControlChannel::messageReceived, this, &TMainForm::postMessage);
}

TMainForm::~TMainForm()
{
    FTimer.stop();
    commitBeforeClose();
    FPresence.leave(ADOConnection1);
    closeConnection();
}

TMainForm::StartResult TMainForm::FormCreate()
{
    switch (FControl.listen()) {
    case ControlChannel::ListenResult::AlreadyRunning:
        writeStatusLine(serviceTitle()
            + (FControl.otherProcess() > 0
                    ? QStringLiteral(" is already running (process %1); this copy ends")
                          .arg(FControl.otherProcess())
                    : QStringLiteral(" is already running; this copy ends")));
        postMessage(WM_CLOSE);
        return StartResult::AlreadyRunning;
    case ControlChannel::ListenResult::Failed:
        // Unseen, it would ping beside a second copy that cannot see it either.
        writeStatusLine(FControl.errorString()
            + QStringLiteral("; without its control socket no client could find or stop the server, "
                             "so it ends"));
        return StartResult::NoControlSocket;
    case ControlChannel::ListenResult::Listening:
        writeStatusLine(QStringLiteral("%1 started (process %2, control socket %3)")
                            .arg(serviceTitle())
                            .arg(QCoreApplication::applicationPid())
                            .arg(ControlChannel::serverName()));
        break;
    }
    SetHint(serviceTitle());
    postMessage(WM_SERVER_RESTART);
    return StartResult::Started;
}

PingPass::Owner TMainForm::passOwner()
{
    return {[this](const QString& text) { ShowStatus(text); },
        [](const QString& text) { writeStatusLine(text); }, [] { QCoreApplication::processEvents(); },
        [this](bool afterFailedWrite) { return passInterrupted(afterFailedWrite); }};
}

void TMainForm::postMessage(int message)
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
        wMClose();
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
    const QString shown = printableStatus(text);
    FLastStatus = shown;
    FWeb.setStatus(shown);
    SetHint(wrapText(shown, StatusColumns));
    writeStatusLine(shown);
    emit statusShown(shown);
}

void TMainForm::SetHint(const QString& hint)
{
    FHint = hint;
    if (OnHint)
        OnHint(hint);
}

void TMainForm::writeStatusLine(const QString& text)
{
    // One write per line, so that lines of a log or a journal never mix; the journal dates them.
    const QString stamp = standardErrorIsJournal()
        ? QString()
        : QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss "));
    const QByteArray line = (stamp + oneLine(printableStatus(text)) + u'\n').toUtf8();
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
        PingTime = nowDayCount();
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
            closeLostConnection(QStringLiteral("it no longer answers"));
        if (!ADOConnection1.isOpen()) {
            if (NativeLogin)
                ADOConnection1.open();
            else
                ADOConnection1.open(UserName, Password);
            FDatabaseFile.remember(ADOConnection1);
            connectionBack();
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
            = QStringLiteral("Update: ") + SQLiteFileWatch::explained(ADOConnection1, errorText(error));
        if (ADOConnection1.lost())
            closeLostConnection(errorText(error));
        else if (FConnectionLost && !ADOConnection1.isOpen())
            showQuietStatus(status);
        else
            ShowStatus(status);
        closeConnection();
    }
    sendAlerts();
    passFigures(passTime, ranItsCourse);
    // A stop handled during the pass has the last word: the cycle is stopped.
    if (FStopRequested && !FClosing && FLastStatus != stoppedStatus())
        ShowStatus(stoppedStatus());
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
    // A connection the database dropped after the pass fails this write and is told as lost here;
    // a look-up that keeps its failure to itself leaves that to the next pass's start.
    const ServerPresence::Report report = FPresence.passEnded(ADOConnection1, figures);
    if (!report.failure.isEmpty() && ADOConnection1.lost()) {
        closeLostConnection(report.failure);
        return;
    }
    if (!report.news.isEmpty())
        ShowStatus(report.news);
    figures.roll = report.roll;
    FWeb.setFigures(figures);
}

void TMainForm::closeConnection()
{
    // A connection the database dropped is told as lost before it goes, so that the log says why
    // the next pass opens it again.
    if (!FConnectionLost && ADOConnection1.lost())
        noteConnectionLost(QStringLiteral("it no longer answers"));
    FDatabaseFile.close(ADOConnection1);
}

void TMainForm::closeLostConnection(const QString& reason)
{
    noteConnectionLost(reason);
    FDatabaseFile.close(ADOConnection1);
}

void TMainForm::noteConnectionLost(const QString& reason)
{
    if (FConnectionLost)
        return;
    FConnectionLost = true;
    ShowStatus(QStringLiteral("Update: lost the connection to %1 (%2); it is opened again at the next pass")
                   .arg(ADOConnection1.describe(), reason.trimmed()));
}

void TMainForm::connectionBack()
{
    if (!FConnectionLost)
        return;
    FConnectionLost = false;
    ShowStatus(QStringLiteral("Connected again to %1").arg(ADOConnection1.describe()));
}

void TMainForm::showQuietStatus(const QString& text)
{
    // While the connection is lost each pass fails to open it again: the tray shows why, the log
    // has said so once already.
    FLastStatus = printableStatus(text);
    FWeb.setStatus(FLastStatus);
    SetHint(wrapText(FLastStatus, StatusColumns));
}

void TMainForm::commitBeforeClose()
{
    FPass.commitBeforeClose();
    if (FClaims.held() > 0 && ADOConnection1.isOpen()) {
        try {
            FClaims.release();
        } catch (const std::exception& error) {
            ShowStatus(QStringLiteral("Update: ") + errorText(error));
        }
    }
    sendAlerts();
}

void TMainForm::sendAlerts()
{
    QList<AlertChange> changes = FPass.takeAlerts();
    if (changes.isEmpty() || !FAlertRunner.enabled())
        return;
    // The names are a courtesy: without them the alert still goes, with the address.
    try {
        if (ADOConnection1.isOpen())
            nameAlertDevices(ADOConnection1, changes);
    } catch (const std::exception& error) {
        writeStatusLine(
            QStringLiteral("Alerts: the names of the devices could not be read: ") + errorText(error));
    }
    FAlertRunner.send(changes);
}

bool TMainForm::passInterrupted(bool afterFailedWrite) const
{
    // A close lets the pass finish its devices, unless the database has just refused a write:
    // then the rest would only wait on it too.
    return FTerminating || FStopRequested || (afterFailedWrite && FClosing);
}

QString TMainForm::stoppedStatus()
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
    commitBeforeClose();
    closeConnection();
    loadSettings();
    FRunning = true;
    FControl.setPinging(true);
    FTimer.start(TimerPeriodMs, this);
}

void TMainForm::loadSettings()
{
    closeConnection();
    ADOConnection1.setBaseFolder(QFileInfo(FIniFileName).absolutePath());
    FSettingsError.clear();
    const IniStore ini(FIniFileName);
    FPace = PulsarSettings::readPace(ini);
    for (const QString& problem : std::as_const(FPace.problems))
        ShowStatus(problem);
    const AlertSettings::Alerts alerts = AlertSettings::readAlerts(ini);
    for (const QString& problem : alerts.problems)
        ShowStatus(problem);
    FAlertRunner.configure(alerts);
    const PulsarSettings::Sites sites = PulsarSettings::readSites(ini);
    FClaims.setSites(sites.names);
    for (const QString& problem : sites.problems)
        ShowStatus(problem);
    FPresence.configure(FIniFileName, sites.names, AlertSettings::digest(alerts));
    const HistorySettings::Kept kept = HistorySettings::readKept(ini);
    FPass.setHistoryDays(kept.hourlyDays, kept.dailyDays);
    for (const QString& problem : kept.problems)
        ShowStatus(problem);
    ConnectionSettings::ServerLogin login;
    try {
        login = ConnectionSettings::readServerLogin(ini, UserName);
        ADOConnection1.setConnectionString(login.connectionString);
        UserName = login.userName;
        Password = login.password;
        NativeLogin = login.nativeLogin;
    } catch (const ConnectionSettings::SettingsError& error) {
        // Reported by every pass until a restart reads a usable file.
        FSettingsError = errorText(error);
        ADOConnection1.setConnectionString(QString());
    }
    startWeb(ini, login);
}

void TMainForm::startWeb(const IniStore& ini, const ConnectionSettings::ServerLogin& login)
{
    // Like every other value the server cannot use, a bad one is told and the server pings on.
    const WebSettings::Web web = WebSettings::readWeb(ini);
    for (const QString& problem : web.problems)
        ShowStatus(problem);
    const QString error = FWeb.start(web, login, FSettingsError, ADOConnection1.baseFolder());
    if (!error.isEmpty())
        ShowStatus(QStringLiteral("Web view: %1; it is off").arg(error));
    else if (web.enabled())
        writeStatusLine(QStringLiteral("Web view on http://%1/ (metrics at /metrics, JSON at /api/devices)%2")
                            .arg(web.authority(),
                                web.token.isEmpty() ? QString() : QStringLiteral(", token required")));
}

void TMainForm::WMServerStop()
{
    FTimer.stop();
    FRunning = false;
    FControl.setPinging(false);
    FStopRequested = true;
    commitBeforeClose();
    FPresence.stopped(ADOConnection1, stoppedStatus());
    closeConnection();
    ShowStatus(stoppedStatus());
}

void TMainForm::wMClose()
{
    // A pass in progress finishes its devices first: the application ends once control is back
    // in its event loop.
    FRunning = false;
    FClosing = true;
    FTimer.stop();
    QCoreApplication::quit();
}

void TMainForm::terminate()
{
    FTerminating = true;
    wMClose();
}

void TMainForm::Restart1Click()
{
    postMessage(WM_SERVER_RESTART);
}

void TMainForm::Stop1Click()
{
    postMessage(WM_SERVER_STOP);
}

void TMainForm::Close1Click()
{
    postMessage(WM_CLOSE);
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
