/*
 * Builds the client's main window and wires its parts together. The constructor creates the
 * connection, the settings component, the refresh cycle and the device list, then hands references
 * to them to the action helpers. Each second signal of the cycle runs WMTimer. WMTimer re-reads
 * the list when it is due, unless a TBusyScope holds the busy flag, and then repaints the grid,
 * the counter panel and the server state. Logon and logoff events from the settings component turn
 * the list controls, the popup and the cycle on and off. The grid and the counter panel are drawn
 * entirely by this window's paint handlers.
 */
#include "client/TForm1.h"

#include "ui_TForm1.h"

#include "client/AlertNotices.h"
#include "client/ConnectionWatch.h"
#include "client/DeviceActions.h"
#include "client/DeviceFiles.h"
#include "client/DeviceList.h"
#include "client/ListColumns.h"
#include "client/QuietActions.h"
#include "client/RefreshCycle.h"
#include "client/ServerSupervisor.h"
#include "client/TBusyScope.h"
#include "client/VigiloIcon.h"
#include "framework/app/FormPlacement.h"
#include "settings/IniStore.h"
#include "settings/PulsarSettings.h"
#include "framework/app/MessageBox.h"
#include "framework/app/TApplication.h"
#include "framework/db/DbTableModel.h"
#include "framework/db/TADOLink.h"
#include "framework/db/TDbAppIni.h"
#include "framework/db/TQorPanel.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/icmp/IcmpClient.h"

#include <QApplication>
#include <QPainter>
#include <QTimer>

#include <exception>

// The same section is read in FormCreate and DbAppIni1Start and written in FormDestroy and
// DbAppIni1Terminate, so all column widths, the notices switch and the placement share it.
const QString TForm1::PreferencesSection = QStringLiteral("preferences");

namespace
{

// Grey marks a selected row, yellow a late device and red a lost one. Lime is the counter bar
// while it runs, and yellow is also the server panel's starting colour.
const QColor Grey(128, 128, 128);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);
const QColor Lime(0, 255, 0);
// A device unreachable behind a parent that is down: neither late nor down itself.
const QColor Sky(166, 202, 240);

} // namespace

// The order matters: each helper gets references to parts built before it. The list needs the
// connection and tab bar, and the actions need the list, cycle and notices. Loaded comes last,
// after every handler is assigned.
TForm1::TForm1(const QStringList& arguments, const QString& programFolder, QWidget* parent)
    : QMainWindow(parent)
    , FUi(std::make_unique<Ui::TForm1>())
{
    // The title first: the settings component draws it into its default picture.
    TApplication::setTitle(QStringLiteral("Vigilo Console"));
    FUi->setupUi(this);

    FConnection = new DbConnection(this);
    FConnection->setObjectName(QStringLiteral("ADOConnection1"));
    FLink = new TADOLink(this);
    FLink->setObjectName(QStringLiteral("ADOLink1"));
    FLink->setConnection(FConnection);
    // As a member it is destroyed before the window's Qt children, so the connection and link it
    // refers to outlive it.
    FConnectionWatch = std::make_unique<ConnectionWatch>(*FConnection, *FLink);
    FDbAppIni = new TDbAppIni(this, arguments);
    FDbAppIni->setObjectName(QStringLiteral("DbAppIni1"));
    FDbAppIni->setConnection(FLink);
    FDbAppIni->UseLanguage = false;
    FDbAppIni->UseHelp = true;
    FDbAppIni->AboutText = QStringLiteral("Version 1.10");
    // Each event calls the private handler of the same name; DbAppIni1Terminate leaves
    // canTerminate as it is.
    FDbAppIni->OnStart = [this](QObject*) { DbAppIni1Start(); };
    FDbAppIni->OnLogon = [this](QObject*) { DbAppIni1Logon(); };
    FDbAppIni->OnLogoff = [this](QObject*) { DbAppIni1Logoff(); };
    FDbAppIni->OnTerminate = [this](QObject*, bool& canTerminate) { DbAppIni1Terminate(canTerminate); };

    FAlertNotices = new AlertNotices(this);
    FCycle = new RefreshCycle(this);
    connect(FCycle, &RefreshCycle::second, this, &TForm1::WMTimer);
    FList = new DeviceList(*FConnection, *FUi->TabControl1, *FUi->Grid, *FAlertNotices, this);
    // The name is asked for at call time, so the helpers see the user of the current logon, not
    // the one present at construction.
    const auto userName = [this] { return FDbAppIni->CurrentUserName(); };
    FActions = new DeviceActions({*FConnection, *FList, *FCycle, *FAlertNotices, userName}, this);
    FFiles = new DeviceFiles(*FConnection, *FList, *FCycle, userName, this);
    FQuietActions = new QuietActions({*FConnection, *FList, *FCycle}, this);
    FServer = new ServerSupervisor(
        programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder, this);
    // Only showServerLook changes the panel; WMTimer and the logon merely call the supervisor's
    // ShowServerState.
    connect(FServer, &ServerSupervisor::lookChanged, this, &TForm1::showServerLook);

    // The grid: read-only rows of the list, every cell drawn here.
    TQorDbGrid* grid = FUi->Grid;
    // With default drawing off, GridDrawColumnCell paints every cell, background included.
    grid->DefaultDrawing = false;
    grid->OnDrawColumnCell = [this](TQorDbGrid* sender, QPainter& canvas, const QRect& rect, int dataCol,
                                 const QString&, TQorDbGrid::TGridDrawState state) {
        // The row is found from the cell's vertical centre. The displayed text the grid passes is
        // ignored, and the text is taken from the list's look or the model instead.
        GridDrawColumnCell(canvas, rect, sender->rowAt(rect.center().y()), dataCol, state.selected);
    };
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    // showGridPopup opens the menu only while FPopupEnabled is set by a logon.
    connect(grid, &QWidget::customContextMenuRequested, this, &TForm1::showGridPopup);

    setUpPanels();
    FUi->TabControl1->setDrawBase(false);
    FUi->TabControl1->setExpanding(false);
    connect(FUi->TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
    connect(FUi->SortCombo, &QComboBox::activated, this, [this] { SortComboCloseUp(); });
    connect(FUi->FindButton, &QPushButton::clicked, this, [this] { FindButtonClick(); });
    // Enter in the search box searches and goes no further.
    connect(FUi->FindEdit, &QLineEdit::returnPressed, this, [this] { FindButtonClick(); });
    setUpPopupMenu();
    // QuietActions adds its items to both Record1 and the popup, so the popup must already exist
    // here.
    FQuietActions->addTo(*FUi->Record1, *FPopupMenu);
    connectMenus();
    FormCreate();
    // Once set, a logoff during shutdown leaves the window's controls alone.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { FQuitting = true; });
    // Called only after every handler, control and helper is in place.
    FDbAppIni->Loaded();
}

TForm1::~TForm1()
{
    // The cycle stops first, so no tick reaches a window that is half torn down. The widths then
    // go into the settings before the component writes its file on deletion.
    FCycle->stop();
    FormDestroy();
    // The settings component writes the file when it goes, after the widths are in it.
    delete FDbAppIni;
}

DbQuery* TForm1::GridData() const
{
    // The list's query, which TBusyScope detaches from its views during a search.
    return FList->query();
}

// The echo client belongs to DeviceActions; FormCreate sets its address family.
IcmpClient* TForm1::Pinger() const
{
    return FActions->pinger();
}

void TForm1::setUpPanels()
{
    // QorPanel1 shows the re-read counter on the base colour. SrvPanel starts yellow with the
    // not-running caption until showServerLook gives it the supervisor's look.
    FUi->QorPanel1->setBevelOuter(TQorPanel::bvLowered);
    FUi->QorPanel1->setColor(palette().color(QPalette::Base));
    FUi->QorPanel1->OnPaint = [this](TQorPanel* sender, QPainter& canvas, const QRect& rect) {
        qorPanel1Paint(sender, canvas, rect);
    };
    FUi->SrvPanel->setBevelOuter(TQorPanel::bvLowered);
    FUi->SrvPanel->setColor(Yellow);
    FUi->SrvPanel->setCaption(QStringLiteral("Server is NOT running"));
    QFont bold = FUi->SrvPanel->font();
    bold.setBold(true);
    FUi->SrvPanel->setFont(bold);
    // Dark text on the yellow and lime panel whatever the desktop's colour scheme.
    QPalette srvPalette = FUi->SrvPanel->palette();
    srvPalette.setColor(QPalette::WindowText, Qt::black);
    FUi->SrvPanel->setPalette(srvPalette);
}

void TForm1::setUpPopupMenu()
{
    FPopupMenu = new QMenu(this);
    FPopupMenu->setObjectName(QStringLiteral("PopupMenu1"));
    // Each popup item mirrors one Record menu action. It copies the caption once and forwards the
    // trigger, and it follows the enabled state, so logoff greys both menus together.
    const struct {
        const char* name;
        QAction* same;
    } popupItems[] = {{"Pingitonce2", FUi->Pingitonce1}, {"Runservice2", FUi->Runservice1},
        {"Edit2", FUi->Edit1}, {"Delete2", FUi->Delete1}, {"View2", FUi->View1}};
    for (const auto& item : popupItems) {
        QAction* action = FPopupMenu->addAction(item.same->text());
        action->setObjectName(QString::fromLatin1(item.name));
        // Wired to the same handler as the Record item of the same caption.
        connect(action, &QAction::triggered, item.same, &QAction::trigger);
        // enabledChanged fires only on a change, so the next line copies the state the item has
        // now.
        connect(item.same, &QAction::enabledChanged, action, &QAction::setEnabled);
        action->setEnabled(item.same->isEnabled());
    }
}

void TForm1::connectMenus()
{
    connect(FUi->Connection1, &QAction::triggered, this, [this] { FDbAppIni->ShowLogonDialog(true); });
    connect(FUi->Exit1, &QAction::triggered, this, &QWidget::close);
    // Only a usable, visible search box takes the focus; it is emptied so the typing starts a new
    // search text.
    connect(FUi->Find1, &QAction::triggered, this, [this] {
        if (FUi->FindEdit->isEnabled() && FUi->FindEdit->isVisible()) {
            FUi->FindEdit->setFocus();
            FUi->FindEdit->clear();
        }
    });
    connect(FUi->Help2, &QAction::triggered, this, [this] { FDbAppIni->HelpOnActiveControl(); });
    connect(FUi->Contents1, &QAction::triggered, this, [this] { FDbAppIni->ShowHelpContents(); });
    connect(FUi->Index1, &QAction::triggered, this, [this] { FDbAppIni->ShowHelpIndex(); });
    connect(FUi->About1, &QAction::triggered, this, [this] { FDbAppIni->ShowAbout(); });
    connect(FUi->Helpfile1, &QAction::triggered, this, [this] { FDbAppIni->SelectHelpFile(); });

    connect(FUi->Pingitonce1, &QAction::triggered, this, &TForm1::Pingitonce1Click);
    connect(FUi->Runservice1, &QAction::triggered, this, &TForm1::Runservice1Click);
    connect(FUi->New1, &QAction::triggered, this, &TForm1::New1Click);
    connect(FUi->Edit1, &QAction::triggered, this, &TForm1::Edit1Click);
    connect(FUi->Delete1, &QAction::triggered, this, &TForm1::Delete1Click);
    connect(FUi->View1, &QAction::triggered, this, &TForm1::View1Click);
    connect(FUi->Grid, &QAbstractItemView::doubleClicked, this, &TForm1::GridDblClick);

    connect(FUi->Repport1, &QAction::triggered, this, &TForm1::Repport1Click);
    connect(FUi->ImportDevices1, &QAction::triggered, FFiles, &DeviceFiles::importDevices);
    // The argument separates the spreadsheet export (true) from the plain device export (false).
    connect(FUi->ExportDevices1, &QAction::triggered, FFiles, [this] { FFiles->exportDevices(false); });
    connect(FUi->ExportSpreadsheet1, &QAction::triggered, FFiles, [this] { FFiles->exportDevices(true); });

    // The auto-start items are set again each time the Server menu opens, from what autoStartItems
    // answers then.
    connect(FUi->Server1, &QMenu::aboutToShow, this, &TForm1::Server1Click);
    connect(FUi->Restart1, &QAction::triggered, this, &TForm1::Restart1Click);
    connect(FUi->Stop1, &QAction::triggered, this, &TForm1::Stop1Click);
    connect(FUi->Close1, &QAction::triggered, this, &TForm1::Close1Click);
    connect(FUi->AutoStart1, &QAction::triggered, this, &TForm1::AutoStart1Click);
    connect(FUi->StopAutoStart1, &QAction::triggered, this, &TForm1::StopAutoStart1Click);
}

void TForm1::FormCreate()
{
    setWindowTitle(QStringLiteral("Vigilo Console"));
    // The program's own picture, for this window and every dialog and message box of the client.
    if (QApplication::windowIcon().isNull())
        QApplication::setWindowIcon(vigiloIcon());
    // The application icon is set only when none exists yet, so an earlier one is kept and this
    // window uses it too.
    setWindowIcon(QApplication::windowIcon());
    // The Record menu and the list controls stay off until DbAppIni1Logon turns them on.
    FUi->Record1->setEnabled(false);
    enableListControls(false);

    FUi->SortCombo->clear();
    // Only columns with an orderBy are offered, by field name; SortComboCloseUp passes the chosen
    // name back to the list.
    for (const ListColumnInfo& column : ListColumns::all()) {
        if (!column.orderBy.isEmpty())
            FUi->SortCombo->addItem(column.field);
    }
    FUi->SortCombo->setCurrentIndex(0);

    const IniStore& ini = FDbAppIni->IniFile();
    FList->readWidths(ini, PreferencesSection);
    // Desktop notices are on unless the settings file turns them off.
    FAlertNotices->setEnabled(ini.readBool(PreferencesSection, AlertNotices::PreferenceKey, true));
    // The single ping takes a name's address as the server does.
    QStringList familyProblems;
    Pinger()->Family = PulsarSettings::readAddressFamily(ini, familyProblems);

    // With no server control offered, both the menu and the panel stay hidden; later,
    // showServerLook shows or hides the panel according to shown().
    FUi->Server1->menuAction()->setVisible(FServer->offered());
    FUi->SrvPanel->setVisible(FServer->offered());
}

QStringList TForm1::preferenceKeys()
{
    // The keys come in this order: the width key of each column that has one, the notices key,
    // then the placement keys for the name Form1.
    QStringList keys;
    for (const ListColumnInfo& column : ListColumns::all())
        if (!column.widthKey.isEmpty())
            keys << column.widthKey;
    keys << AlertNotices::PreferenceKey;
    // The window's objectName, as its form file gives it.
    return keys + formPlacementKeys(QStringLiteral("Form1"));
}

void TForm1::FormDestroy()
{
    // The widths go into the settings object only; the file itself is written when the destructor
    // deletes the component.
    FList->writeWidths(FDbAppIni->IniFile(), PreferencesSection);
}

void TForm1::enableListControls(bool enabled)
{
    FUi->SortCombo->setEnabled(enabled);
    FUi->FindEdit->setEnabled(enabled);
    FUi->FindButton->setEnabled(enabled);
}

void TForm1::DbAppIni1Start()
{
    // The placement is restored on start, before any logon.
    RestoreFormPlacement(PreferencesSection, this, FDbAppIni->IniFile());
}

void TForm1::DbAppIni1Logon()
{
    // The connection is remembered for later reconnects before the list logs on. The controls are
    // enabled and the cycle started before the first read, and the notices are reset ahead of it.
    FConnectionWatch->remember();
    FList->logon();
    ShowServerState();
    FUi->Grid->setEnabled(true);
    enableListControls(true);
    FPopupEnabled = true;
    FUi->Record1->setEnabled(true);
    FCycle->start();
    FUi->Grid->setFocus();
    FAlertNotices->reset();
    FList->RefreshList();
    FServer->readRoll(*FConnection);
}

void TForm1::DbAppIni1Logoff()
{
    // A logoff while the application quits changes nothing on the window.
    if (FQuitting || QCoreApplication::closingDown())
        return;
    // Stopped and reset, so that the next logon begins a fresh cycle.
    FCycle->stop();
    FCycle->reset();
    FAlertNotices->reset();
    FUi->Grid->setEnabled(false);
    enableListControls(false);
    FPopupEnabled = false;
    FUi->Record1->setEnabled(false);
    FList->clear();
    // Repaints the counter now, because no tick repaints it while the cycle is stopped.
    FUi->QorPanel1->update();
}

void TForm1::DbAppIni1Terminate(bool&)
{
    // canTerminate is never changed, so closing always goes on; the placement is saved into the
    // settings first.
    FCycle->stop();
    SaveFormPlacement(PreferencesSection, this, FDbAppIni->IniFile());
}

void TForm1::WMTimer()
{
    // When a re-read is due but a search, dialog or action holds the busy flag, skip is called
    // instead of reading. The count still advances, and the grid, counter and server state are
    // repainted on every tick either way.
    if (FCycle->due()) {
        if (FCycle->busy())
            FCycle->skip();
        else
            periodicRefresh();
    }
    FCycle->advance();
    FUi->Grid->viewport()->update();
    FUi->QorPanel1->update();
    ShowServerState();
}

void TForm1::periodicRefresh()
{
    // Any exception from the check, the reconnect or either read lands in the catch, so readDone
    // is reached only when all of them succeed. A failure is reported only when readFailedNow
    // answers true.
    try {
        FConnectionWatch->check();
        // A database that went away may have taken the connection with it (a restarted server).
        if (FCycle->readFailed())
            FConnectionWatch->reconnect();
        FList->RefreshList();
        FServer->readRoll(*FConnection);
        FCycle->readDone();
    } catch (const std::exception& error) {
        if (FCycle->readFailedNow())
            reportReadFailure(QString::fromUtf8(error.what()));
    }
}

// Shown from the event loop, not from inside the tick, and never while the last box is still
// open: the counter and the indicator go on behind it.
void TForm1::reportReadFailure(const QString& message)
{
    // singleShot(0) runs the box from the event loop, so the tick returns and the counter keeps
    // running behind the open box.
    QTimer::singleShot(0, this, [this, message] {
        // A failure that arrives while a box is open is dropped, not queued.
        if (FErrorBoxOpen)
            return;
        FErrorBoxOpen = true;
        // The flag is cleared even if the box throws; otherwise no later failure could ever be
        // shown.
        try {
            MessageBox::error(message
                    + QStringLiteral("\n\nThe list is read again every %1 seconds.")
                          .arg(RefreshCycle::RefreshTicks),
                this);
        } catch (...) {
            FErrorBoxOpen = false;
            throw;
        }
        FErrorBoxOpen = false;
    });
}

void TForm1::TabControl1Change()
{
    // A tab change opens the list again for the newly chosen tab.
    FList->OpenList();
}

void TForm1::SortComboCloseUp()
{
    // The items are the fields of the columns; none chosen keeps the order.
    FList->sortBy(FUi->SortCombo->currentText());
}

void TForm1::FindButtonClick()
{
    // The busy scope closes before the message box, so the periodic re-read and the grid's
    // tracking resume while "not found" is shown.
    bool found = false;
    {
        const TBusyScope busy(*FCycle, GridData());
        // isModified tells the list whether the text changed since the last search; the flag is
        // cleared after every search.
        found = FList->find(FUi->FindEdit->text(), FUi->FindEdit->isModified());
        FUi->FindEdit->setModified(false);
    }
    if (!found)
        MessageBox::information(FUi->FindEdit->text() + QStringLiteral(" not found"), this);
}

void TForm1::GridDrawColumnCell(QPainter& canvas, const QRect& rect, int row, int dataCol, bool selected)
{
    // The grid's data column number is taken as the list's column; the list decides the state,
    // text and mark of the cell.
    const auto column = ListColumn(dataCol);
    const DeviceList::CellLook look = FList->cellLook(row, column);
    // The background starts grey for a selected row, else the painter's brush. Late turns it
    // yellow and lost turns it red with base-coloured text. Unreachable overrides both, so a lost
    // device behind a parent that is down ends sky blue.
    QColor brush = selected ? Grey : canvas.brush().color();
    QColor font = canvas.pen().color();
    if (look.state == TLastPingState::Late) {
        font = palette().color(QPalette::WindowText);
        brush = Yellow;
    } else if (look.state == TLastPingState::Lost) {
        font = palette().color(QPalette::Base);
        brush = Red;
    }
    if (look.unreachable) {
        font = palette().color(QPalette::WindowText);
        brush = Sky;
    }
    canvas.fillRect(rect, brush);
    // A cell whose text the list hides still gets its background.
    if (!look.textShown)
        return;
    canvas.setPen(font);
    canvas.save();
    canvas.setClipRect(rect);
    // A text wider than its column ends in "…", so that a cut is seen as one.
    QRect textRect = rect.adjusted(3, 0, -2, 0);
    // An empty look.text means the model's stored text is shown.
    QString stored = look.text.isEmpty() ? FUi->Grid->tableModel()->text(row, dataCol) : look.text;
    // The two spaces count in the width used for eliding, so they leave the gap before the mark.
    if (!look.mark.isEmpty())
        stored += QStringLiteral("  ");
    const QString text
        = canvas.fontMetrics().elidedText(stored, Qt::ElideRight, textRect.width(), Qt::TextSingleLine);
    canvas.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    // The acknowledgement or the maintenance after the name, set apart in italics.
    if (!look.mark.isEmpty() && text == stored) {
        // The mark is drawn only when the text fits uncut, so a cut name hides it. It starts right
        // after the measured text, dark blue unless the row is selected.
        textRect.setLeft(textRect.left() + canvas.fontMetrics().horizontalAdvance(stored));
        QFont italic = canvas.font();
        italic.setItalic(true);
        canvas.setFont(italic);
        canvas.setPen(selected ? font : QColor(0, 0, 160));
        canvas.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
            canvas.fontMetrics().elidedText(look.mark, Qt::ElideRight, textRect.width(), Qt::TextSingleLine));
    }
    canvas.restore();
}

void TForm1::qorPanel1Paint(TQorPanel*, QPainter& canvas, const QRect& rect)
{
    // The bar starts at y 14 and x 30 in absolute panel coordinates. Below RefreshTicks the lime
    // half switches sides: an odd count such as 3 fills left of x 30, an even one such as 4 fills
    // right of it. From RefreshTicks up, the whole bar turns red.
    const int ticks = FCycle->ticks();
    // The number stands on the top of the bar, so that a larger desktop font is not cut by it.
    QRect bar = rect;
    bar.setTop(14);
    canvas.setPen(palette().color(QPalette::WindowText));
    canvas.setFont(FUi->QorPanel1->font());
    const QFontMetrics metrics(canvas.font());
    // The baseline comes to bar top minus descent: with top 14 and descent 3, the number stands at
    // y 11, just above the bar.
    canvas.drawText(QPoint(rect.left() + 22, bar.top() - 1 - metrics.descent() + 1), QString::number(ticks));
    QColor colour = Lime;
    if (ticks >= RefreshCycle::RefreshTicks) {
        colour = Red;
    } else if (ticks % 2 == 1) {
        bar.setRight(30);
    } else {
        bar.setLeft(30);
    }
    canvas.fillRect(bar, colour);
}

void TForm1::showGridPopup(const QPoint& pos)
{
    // The position arrives in viewport coordinates and is mapped to the screen.
    if (FPopupEnabled)
        FPopupMenu->popup(FUi->Grid->viewport()->mapToGlobal(pos));
}

void TForm1::Pingitonce1Click()
{
    FActions->pingCurrent();
}

void TForm1::GridDblClick()
{
    // A double-click pings the current device, as the menu item does.
    FActions->pingCurrent();
}

void TForm1::Runservice1Click()
{
    FActions->runService();
}

void TForm1::New1Click()
{
    FActions->newDevice();
}

void TForm1::Edit1Click()
{
    FActions->editCurrent();
}

void TForm1::Delete1Click()
{
    FActions->deleteCurrent();
}

void TForm1::View1Click()
{
    FActions->viewCurrent();
}

void TForm1::Repport1Click()
{
    FActions->report();
}

void TForm1::ShowServerState()
{
    FServer->ShowServerState();
}

void TForm1::showServerLook()
{
    const ServerSupervisor::Look look = FServer->look();
    // Visibility follows shown() on every change; the colour, caption and tip are applied only
    // while the panel is shown.
    FUi->SrvPanel->setVisible(FServer->shown());
    if (!FServer->shown())
        return;
    FUi->SrvPanel->setColor(look.colour);
    FUi->SrvPanel->setCaption(look.caption);
    FUi->SrvPanel->setToolTip(look.tip);
}

void TForm1::Server1Click()
{
    // autoStartItems is static, so the enabled state is read afresh without this window's
    // supervisor.
    const ServerSupervisor::AutoStartItems items = ServerSupervisor::autoStartItems();
    FUi->AutoStart1->setEnabled(items.autoStart);
    FUi->StopAutoStart1->setEnabled(items.stopAutoStart);
}

void TForm1::Restart1Click()
{
    FServer->restart();
}

void TForm1::Stop1Click()
{
    FServer->stop();
}

void TForm1::Close1Click()
{
    FServer->close();
}

void TForm1::AutoStart1Click()
{
    FServer->autoStart();
}

void TForm1::StopAutoStart1Click()
{
    // Unlike the other server items, this one is a static call that needs no supervisor instance.
    ServerSupervisor::stopAutoStart();
}
