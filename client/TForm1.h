#pragma once

#include <QMainWindow>
#include <QStringList>

#include <memory>

class AlertNotices;
class ConnectionWatch;
class DbConnection;
class DbQuery;
class DeviceActions;
class DeviceFiles;
class DeviceList;
class IcmpClient;
class QMenu;
class QPainter;
class QuietActions;
class RefreshCycle;
class ServerSupervisor;
class TADOLink;
class TDbAppIni;
class TQorPanel;

namespace Ui
{
class TForm1;
}

// The client's main window: its components and the wiring of their events. The device list on
// tabs by role (DeviceList), its re-read every RefreshTicks seconds with its counter
// (RefreshCycle), the actions on its devices (DeviceActions, DeviceFiles) and the ping server's
// indicator and menu (ServerSupervisor) do the work. The window does its own in the logon and
// logoff events of its settings component DbAppIni1, which opens the database through ADOLink1.
class TForm1 final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    static const QString PreferencesSection; // "preferences"
    // Every key of that section the window reads: column widths, notices, its placement.
    static QStringList preferenceKeys();

    // arguments: the command line without the program ("/IniFile" PATH picks the settings file);
    // programFolder: where the server program is looked for (the client's own folder when empty).
    explicit TForm1(
        const QStringList& arguments, const QString& programFolder = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    // The window's controls and menu items.
    Ui::TForm1& controls() { return *FUi; }
    // Its components without a window.
    DbConnection* ADOConnection1() const { return FConnection; }
    TDbAppIni* DbAppIni1() const { return FDbAppIni; }
    DbQuery* GridData() const;
    QMenu* PopupMenu1() const { return FPopupMenu; }
    IcmpClient* Pinger() const;

    // What the window hands its work to.
    DeviceList& deviceList() const { return *FList; }
    RefreshCycle& refreshCycle() const { return *FCycle; }
    ServerSupervisor& serverSupervisor() const { return *FServer; }

    // Events of the window and its controls.
    void WMTimer();
    void ShowServerState();
    void TabControl1Change();
    void SortComboCloseUp();
    void FindButtonClick();
    void GridDrawColumnCell(QPainter& canvas, const QRect& rect, int row, int dataCol, bool selected);
    void qorPanel1Paint(TQorPanel* sender, QPainter& canvas, const QRect& rect);
    void Pingitonce1Click();
    void GridDblClick();
    void Runservice1Click();
    void New1Click();
    void Edit1Click();
    void Delete1Click();
    void View1Click();
    void Repport1Click();
    void Server1Click();
    void Restart1Click();
    void Stop1Click();
    void Close1Click();
    void AutoStart1Click();
    void StopAutoStart1Click();

private:
    void FormCreate();
    void FormDestroy();
    void DbAppIni1Start();
    void DbAppIni1Logon();
    void DbAppIni1Logoff();
    void DbAppIni1Terminate(bool& canTerminate);
    void setUpPanels();
    void setUpPopupMenu();
    void connectMenus();
    // The controls that act on the list: usable only while logged on.
    void enableListControls(bool enabled);
    void showGridPopup(const QPoint& pos);
    void periodicRefresh();
    void reportReadFailure(const QString& message);
    // The indicator as the server supervision reads the server.
    void showServerLook();

    std::unique_ptr<Ui::TForm1> FUi;
    DbConnection* FConnection;
    TADOLink* FLink;
    TDbAppIni* FDbAppIni;
    QMenu* FPopupMenu = nullptr;
    // A child of the window: the desktop notices of the "Alert" tab's changes.
    AlertNotices* FAlertNotices;
    RefreshCycle* FCycle;
    DeviceList* FList;
    DeviceActions* FActions;
    DeviceFiles* FFiles;
    QuietActions* FQuietActions;
    ServerSupervisor* FServer;
    std::unique_ptr<ConnectionWatch> FConnectionWatch;
    bool FPopupEnabled = false;
    bool FQuitting = false;
    bool FErrorBoxOpen = false;
};
