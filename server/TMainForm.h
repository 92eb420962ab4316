#pragma once

#include "settings/ConnectionSettings.h"
#include "settings/PulsarSettings.h"
#include "platform/control/ControlChannel.h"
#include "platform/db/DbConnection.h"
#include "platform/db/SQLiteFileWatch.h"
#include "server/AlertRunner.h"
#include "server/DueClaims.h"
#include "server/ParentAlerts.h"
#include "server/PingPass.h"
#include "server/QuietAlerts.h"
#include "server/ServerPresence.h"
#include "web/WebEndpoint.h"

#include <QBasicTimer>
#include <QElapsedTimer>

#include <QObject>
#include <QString>

#include <exception>
#include <functional>
#include <optional>

// The ping server's main window, which is never shown: it owns the control socket that stands
// for its title, loads the connection settings, runs the ping cycle on its one-second timer and
// reports every status. It needs no widgets; TMainFormTray shows its status and menu in the
// notification area.
class IniStore;

class TMainForm : public QObject
{
    Q_OBJECT
public:
    // Control messages (message numbers of the control protocol).
    static constexpr int WM_SERVER_RESTART = ControlChannel::ServerRestart;
    static constexpr int WM_SERVER_STOP = ControlChannel::ServerStop;
    static constexpr int WM_CLOSE = ControlChannel::Close;
    // Timer period, ticks between two passes, and the column at which statuses wrap.
    static constexpr int TimerPeriodMs = 1000;
    static constexpr int PassTicks = 16;
    static constexpr int StatusColumns = 40;

    static QString serviceTitle();
    // "vigilo.ini" beside the running executable; for an installed server without one, the user's
    // or else the administrator's file (InstallPaths::findSettingsFile).
    static QString defaultIniFileName();

    TMainForm(const QString& iniFileName, const QString& executablePath, QObject* parent = nullptr);
    ~TMainForm() override;

    enum class StartResult { Started, AlreadyRunning, NoControlSocket };
    // Start-up: takes the control socket, shows the title as the hint and posts itself the
    // restart message. When another server runs it posts itself WM_CLOSE instead; nothing else
    // is done. When the socket cannot be made it says why on standard error and does nothing
    // else: a server that no client and no second copy can find must not ping.
    StartResult FormCreate();

    // Makes the status the tray hint, word-wrapped at StatusColumns, and writes it as one line
    // to standard error.
    void ShowStatus(const QString& text);
    // One line on standard error, after the date and time: the format of every line the server
    // writes there.
    static void writeStatusLine(const QString& text);
    // The status of an error that no handler caught; the cycle stays as the error left it.
    void AppException(QObject* sender, const QString& message);

    // Posts a control message to this object, as the control socket and the menu do.
    void postMessage(int message);

    // Tray menu commands.
    void Restart1Click();
    void Stop1Click();
    void Close1Click();
    struct AutoStartItems {
        bool AutoStart1 = false;
        bool StopAutoStart1 = false;
    };
    // Which autostart items the menu enables before it opens.
    AutoStartItems TrayIcon1BeforePopUp() const;
    void AutoStart1Click();
    void StopAutoStart1Click();

    // The cycle and the control messages.
    void WMTimer();
    void PingDevices();
    void WMServerRestart();
    void WMServerStop();
    void wMClose();
    // Ending on a signal from the system (SIGTERM, Ctrl+C): like WM_CLOSE, but a pass in
    // progress stops after its current device instead of pinging the rest first.
    void terminate();
    // Steps of the restart that read the settings file into the connection and the logon.
    void loadSettings();

    bool timerActive() const { return FTimer.isActive(); }
    QString Hint() const { return FHint; }
    QString executablePath() const { return FExecutablePath; }
    const AlertRunner& alerts() const { return FAlertRunner; }
    const WebEndpoint& web() const { return FWeb; }

    // State of the cycle.
    int CountDown = 0;
    double PingTime = 0;
    // The logon the settings gave at the last restart.
    ConnectionSettings::ServerLogin loadedLogin() const
    {
        return {QString(), UserName, Password, NativeLogin};
    }

    // Receives the tray hint: the title at start, then each wrapped status.
    std::function<void(const QString& hint)> OnHint;

signals:
    // Each status as given to ShowStatus (each line of the log), before wrapping.
    void statusShown(const QString& text);

protected:
    bool event(QEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // How the pass reaches the form: statuses, control messages, interruption.
    PingPass::Owner passOwner();
    // Commits what the pass still holds before the connection closes under it, and gives back
    // the devices it claimed and will not write.
    void commitBeforeClose();
    // Closes the connection; one the database has dropped is reported lost first.
    void closeConnection();
    // The connection no longer reaches its database: said once, then closed.
    void closeLostConnection(const QString& reason);
    void noteConnectionLost(const QString& reason);
    // Said once when a connection that was lost is open again.
    void connectionBack();
    // A status for the tray hint only: no line in the log, no statusShown.
    void showQuietStatus(const QString& text);
    // Tells the changes of the rows written so far through the alert command.
    void sendAlerts();
    // Whether the pass should end before its next device.
    bool passInterrupted(bool afterFailedWrite) const;
    static QString stoppedStatus();
    void SetHint(const QString& hint);
    // Hands the web view the pass's figures and, after a pass that ran its course, writes this
    // server's row.
    void passFigures(const QElapsedTimer& passTime, bool ranItsCourse);
    // Writes this server's row and hands the web view the inventory's servers.
    void listServer(ServerFigures figures);
    // Reads [Web] and starts the web view as it asks (after stopping the one running).
    void startWeb(const IniStore& ini, const ConnectionSettings::ServerLogin& login);

    // The logon read by the last restart.
    QString UserName;
    QString Password;
    bool NativeLogin = false;
    QString FIniFileName;
    PulsarSettings::Pace FPace;
    QString FSettingsError; // why the settings file gives no connection; empty when it does
    QString FExecutablePath;
    QString FHint;
    // Off after a stop, so that a stop handled in the middle of a pass keeps the cycle stopped.
    bool FRunning = false;
    bool FTerminating = false;
    bool FClosing = false;
    // A stop was handled since the current pass began.
    bool FStopRequested = false;
    QString FLastStatus;
    // The database dropped the connection; said once, until it is open again.
    bool FConnectionLost = false;
    QBasicTimer FTimer;
    ControlChannel FControl;
    DbConnection ADOConnection1;
    // The due devices this server takes, from the sites it serves.
    DueClaims FClaims;
    // After the connection and the query, so that it goes first.
    PingPass FPass;
    AlertRunner FAlertRunner;
    // What the parents of devices change in the alerts.
    ParentAlerts FParentAlerts;
    // Maintenance windows and acknowledgements, as the inventory holds them.
    QuietAlerts FQuiet;
    SQLiteFileWatch FDatabaseFile;
    // The read-only web view, when the settings ask for one.
    WebEndpoint FWeb;
    // This server's row among the inventory's servers.
    ServerPresence FPresence;
};
