#pragma once

#include "common/Inventory.h"
#include "framework/db/TQorDbGrid.h"

#include <QBasicTimer>
#include <QMainWindow>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>

class AlertNotices;
class DbConnection;
class DbQuery;
class IcmpClient;
struct IcmpReply;
class QMenu;
class QPainter;
class ServerProbe;
class SQLiteFileWatch;
class TADOLink;
class TDbAppIni;
class TQorPanel;

namespace Ui
{
class TForm1;
}

// The client's main window: the device list on tabs by role with the "Alert" tab first, its
// colours, sort and search, the re-read every 15 seconds with its counter, and the indicator and
// menu of the ping server. It does its work in the logon and logoff events of its settings
// component DbAppIni1, which opens the database through ADOLink1.
class TForm1 final : public QMainWindow
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TForm1)

public:
    // Seconds between two re-reads of the list.
    static constexpr int RefreshTicks = 15;
    static const QString PreferencesSection; // "preferences"

    // arguments: the command line without the program ("/IniFile" PATH picks the settings file);
    // programFolder: where the server program is looked for (the client's own folder when empty).
    explicit TForm1(
        const QStringList& arguments, const QString& programFolder = {}, QWidget* parent = nullptr);
    ~TForm1() override;

    Ui::TForm1& Controls() { return *FUi; }

    // Components of the window, also used by the device actions and the dialogs.
    DbConnection* ADOConnection1 = nullptr;
    TADOLink* ADOLink1 = nullptr;
    TDbAppIni* DbAppIni1 = nullptr;
    DbQuery* GridData = nullptr; // the list
    DbQuery* TabData = nullptr; // the distinct roles
    QMenu* PopupMenu1 = nullptr;
    std::unique_ptr<IcmpClient> Pinger;

    // List operations, also used by the device actions.
    void RebuildTabs();
    void OpenList();
    void RememberSelection();
    void RestoreSelection();
    void RefreshList();

    // Timer 1 of the window: one tick a second while logged on.
    void SetTimer1();
    void KillTimer1();
    bool Timer1Active() const { return FTimer1.isActive(); }
    void WMTimer();

    // Server supervision.
    void ShowServerState();
    bool ServerMenuShown() const { return FServerMenuShown; }
    QString ServerProgram() const;

    // Events of the window and its controls.
    void TabControl1Change();
    void SortComboCloseUp();
    void FindButtonClick();
    void Server1Click();
    void Restart1Click();
    void Stop1Click();
    void Close1Click();
    void AutoStart1Click();
    void StopAutoStart1Click();
    void GridDrawColumnCell(QPainter& canvas, const QRect& rect, int row, int dataCol, bool selected);
    void qorPanel1Paint(TQorPanel* sender, QPainter& canvas, const QRect& rect);
    static QString FloatFieldGetText(const QVariant& value);
    // The last round-trip time of a device, in milliseconds; empty when it never answered.
    static QString RoundTripText(const QVariant& value);

    // Device actions on the current row of the list (Record menu and the grid's pop-up menu).
    void Pingitonce1Click();
    void GridDblClick();
    // Shows the answer of every ping of Pinger: the main window's, the edit dialog's and the
    // notes view's.
    void PingerReply(const IcmpReply& reply);
    void Runservice1Click();
    void New1Click();
    void Edit1Click();
    void Delete1Click();
    void View1Click();
    void Repport1Click();
    // Devices in bulk: a CSV file previewed and imported, every device exported.
    void ImportDevices1Click();
    // safeForSpreadsheets: for a file to open in a spreadsheet program (see ExportDevices).
    void ExportDevices1Click(bool safeForSpreadsheets = false);
    // A double-click in the notes view: pings the note's text when it is an address.
    void PingContent(TQorDbGrid* sender);

    // State, read by the device actions and by tests.
    bool FBusy = false; // a search or an action runs: the periodic re-read is skipped
    int Ticks() const { return FTicks; }
    // The last periodic re-read failed; it is tried again every RefreshTicks seconds.
    bool ReadFailed() const { return FReadFailed; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void FormCreate();
    void FormDestroy();
    void DbAppIni1Start();
    void DbAppIni1Logon();
    void DbAppIni1Logoff();
    void DbAppIni1Terminate(bool& canTerminate);
    void GridDataAfterOpen();
    // The controls that act on the list: usable only while logged on.
    void EnableListControls(bool enabled);
    void ConnectMenus();
    void ShowGridPopup(const QPoint& pos);
    void PeriodicRefresh();
    void ReportReadFailure(const QString& message);
    void Reconnect();
    // Throws when the SQLite file was deleted, replaced or truncated since the connection opened
    // it, after closing the connection without writing its journal into what is there now.
    void CheckInventoryFile();
    // The indicator from what the server probe learnt last.
    void ShowProbedServerState();
    // Hands a command to the running server; one that does not respond is offered to be ended.
    // False when no server runs any more (none did, or the operator ended it).
    bool SendServerCommand(int message);
    // AutoInc of the current row of the list; 0 when there is none.
    int CurrentDeviceKey() const;
    // The edit dialog on a new device (key 0) or on the device with this AutoInc.
    void OpenEditDialog(int key);

    std::unique_ptr<Ui::TForm1> FUi;
    QString FProgramFolder;
    QString FOrderBy = Inventory::addressOrder();
    // The role of the tab that was current (an invalid value: the "Alert" tab), the device and
    // where the list was scrolled, when the selection was last remembered.
    QVariant FSavedTab;
    int FSavedId = 0;
    QPoint FSavedScroll;
    int FTicks = 0;
    QBasicTimer FTimer1;
    bool FServerMenuShown = false;
    // Made at the first look at the server; a child of the window.
    ServerProbe* FServerProbe = nullptr;
    std::unique_ptr<SQLiteFileWatch> FDatabaseFile;
    // A child of the window: the desktop notices of the "Alert" tab's changes.
    AlertNotices* FAlertNotices = nullptr;
    bool FPopupEnabled = false;
    bool FQuitting = false;
    bool FReadFailed = false;
    // The inventory keeps the latency history: the list shows the last round-trip time and the
    // view dialog the chart.
    bool FHasHistory = false;
    bool FErrorBoxOpen = false;
    QString FPingedDevice; // "name (address)" while the list's device is pinged once
    int FFoundRow = 0; // record number of the last match of the search; 0 after a new list
};
