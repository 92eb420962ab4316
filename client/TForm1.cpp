#include "client/TForm1.h"

#include "ui_TForm1.h"

#include "client/AlertNotices.h"
#include "client/TBusyScope.h"
#include "client/VigiloIcon.h"
#include "common/DayCount.h"
#include "common/FormPlacement.h"
#include "common/IniStore.h"
#include "common/Inventory.h"
#include "common/LastPingState.h"
#include "common/LatencyHistory.h"
#include "common/PulsarSettings.h"
#include "framework/app/MessageBox.h"
#include "framework/app/TApplication.h"
#include "framework/db/DbTableModel.h"
#include "framework/db/TADOLink.h"
#include "framework/db/TDbAppIni.h"
#include "framework/db/TQorPanel.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "platform/db/SQLiteFileWatch.h"
#include "platform/icmp/IcmpClient.h"

#include <QApplication>
#include <QFileInfo>
#include <QHeaderView>
#include <QLocale>
#include <QPainter>
#include <QSignalBlocker>
#include <QTimer>
#include <QTimerEvent>

#include <exception>

const QString TForm1::PreferencesSection = QStringLiteral("preferences");

namespace
{

const QString AlertCaption = QStringLiteral("Alert");
const QString OtherCaption = QStringLiteral("Other");
const QString NeverText = QStringLiteral("never");

struct TGridColumn {
    const char* field;
    int width; // at creation; 0: the grid's default
    const char* key; // settings key of the width; nullptr: not kept
};

// The six columns of the list, in order.
constexpr TGridColumn GridColumns[] = {
    {"IPAddress", 120, "IPAddressWidth"},
    {"DeviceName", 150, "DeviceNameWidth"},
    {"SiteName", 180, "SiteNameWidth"},
    {"LastPing", 120, "LastPingWidth"},
    {"PingedAt", 120, "PingedAtWidth"},
    {"PingInterval", 0, nullptr},
};
constexpr int LastPingColumn = 3;
// After them, on an inventory with latency history: the round-trip time of the last answer.
constexpr TGridColumn RoundTripGridColumn = {"RoundTripMs", 80, nullptr};
constexpr int RoundTripColumn = int(std::size(GridColumns));

// The sort expression of each sort choice, in the order of the columns. A time that never was
// sorts as the oldest on every engine (PostgreSQL would put its nulls first).
const QString SortOrders[] = {
    Inventory::addressOrder(),
    QStringLiteral("DeviceName"),
    QStringLiteral("SiteName"),
    QStringLiteral("coalesce(LastPing, 0) Desc"),
    QStringLiteral("coalesce(PingedAt, 0) Desc"),
    QStringLiteral("PingInterval Desc"),
};

// Shown on an inventory without devices, where the list would be an empty "Alert" tab.
const QString EmptyInventoryText = QStringLiteral(
    "The inventory has no devices yet.\n\nAdd one with Record > New (Ctrl+N), or many from a "
    "CSV file with Data > Import devices...");

const QColor Grey(128, 128, 128);
const QColor Yellow(255, 255, 0);
const QColor Red(255, 0, 0);
const QColor Lime(0, 255, 0);

} // namespace

TForm1::TForm1(const QStringList& arguments, const QString& programFolder, QWidget* parent)
    : QMainWindow(parent)
    , Pinger(std::make_unique<IcmpClient>())
    , FUi(std::make_unique<Ui::TForm1>())
    , FProgramFolder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder)
    , FDatabaseFile(std::make_unique<SQLiteFileWatch>())
{
    // The title first: the settings component draws it into its default picture.
    TApplication::SetTitle(QStringLiteral("Vigilo Console"));
    FUi->setupUi(this);

    ADOConnection1 = new DbConnection(this);
    ADOConnection1->setObjectName(QStringLiteral("ADOConnection1"));
    ADOLink1 = new TADOLink(this);
    ADOLink1->setObjectName(QStringLiteral("ADOLink1"));
    ADOLink1->SetConnection(ADOConnection1);
    DbAppIni1 = new TDbAppIni(this, arguments);
    DbAppIni1->setObjectName(QStringLiteral("DbAppIni1"));
    DbAppIni1->SetConnection(ADOLink1);
    DbAppIni1->UseLanguage = false;
    DbAppIni1->UseHelp = true;
    DbAppIni1->AboutText = QStringLiteral("Version 1.10");
    DbAppIni1->OnStart = [this](QObject*) { DbAppIni1Start(); };
    DbAppIni1->OnLogon = [this](QObject*) { DbAppIni1Logon(); };
    DbAppIni1->OnLogoff = [this](QObject*) { DbAppIni1Logoff(); };
    DbAppIni1->OnTerminate = [this](QObject*, bool& canTerminate) { DbAppIni1Terminate(canTerminate); };
    GridData = new DbQuery(ADOConnection1, this);
    GridData->setObjectName(QStringLiteral("GridData"));
    TabData = new DbQuery(ADOConnection1, this);
    TabData->setObjectName(QStringLiteral("TabData"));
    Pinger->ReceiveTimeout = 100;
    Pinger->OnReply = [this](const IcmpReply& reply) { PingerReply(reply); };

    // The grid: read-only rows of GridData, every cell drawn here.
    TQorDbGrid* grid = FUi->Grid;
    QList<TQorDbGrid::TColumn> columns;
    for (const TGridColumn& column : GridColumns)
        columns.append({QString::fromLatin1(column.field), QString(), column.width});
    columns.append({QString::fromLatin1(RoundTripGridColumn.field), QStringLiteral("Round trip"),
        RoundTripGridColumn.width});
    grid->SetColumns(columns);
    grid->setColumnHidden(RoundTripColumn, true);
    grid->SetDataSet(GridData);
    grid->DefaultDrawing = false;
    grid->OnDrawColumnCell = [this](TQorDbGrid* sender, QPainter& canvas, const QRect& rect, int dataCol,
                                 const QString&, TQorDbGrid::TGridDrawState state) {
        GridDrawColumnCell(canvas, rect, sender->rowAt(rect.center().y()), dataCol, state.selected);
    };
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &TForm1::ShowGridPopup);
    connect(GridData, &DbQuery::afterOpen, this, &TForm1::GridDataAfterOpen);

    FUi->QorPanel1->SetBevelOuter(TQorPanel::bvLowered);
    FUi->QorPanel1->SetColor(palette().color(QPalette::Base));
    FUi->QorPanel1->OnPaint = [this](TQorPanel* sender, QPainter& canvas, const QRect& rect) {
        qorPanel1Paint(sender, canvas, rect);
    };
    FUi->SrvPanel->SetBevelOuter(TQorPanel::bvLowered);
    FUi->SrvPanel->SetColor(Yellow);
    FUi->SrvPanel->SetCaption(QStringLiteral("Server is NOT running"));
    QFont bold = FUi->SrvPanel->font();
    bold.setBold(true);
    FUi->SrvPanel->setFont(bold);
    // Dark text on the yellow and lime panel whatever the desktop's colour scheme.
    QPalette srvPalette = FUi->SrvPanel->palette();
    srvPalette.setColor(QPalette::WindowText, Qt::black);
    FUi->SrvPanel->setPalette(srvPalette);

    FUi->TabControl1->setDrawBase(false);
    FUi->TabControl1->setExpanding(false);
    connect(FUi->TabControl1, &QTabBar::currentChanged, this, [this] { TabControl1Change(); });
    connect(FUi->SortCombo, &QComboBox::activated, this, [this] { SortComboCloseUp(); });
    connect(FUi->FindButton, &QPushButton::clicked, this, [this] { FindButtonClick(); });
    // Enter in the search box searches and goes no further.
    connect(FUi->FindEdit, &QLineEdit::returnPressed, this, [this] { FindButtonClick(); });

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    const struct {
        const char* name;
        QAction* same;
    } popupItems[] = {{"Pingitonce2", FUi->Pingitonce1}, {"Runservice2", FUi->Runservice1},
        {"Edit2", FUi->Edit1}, {"Delete2", FUi->Delete1}, {"View2", FUi->View1}};
    for (const auto& item : popupItems) {
        QAction* action = PopupMenu1->addAction(item.same->text());
        action->setObjectName(QString::fromLatin1(item.name));
        // Wired to the same handler as the Record item of the same caption.
        connect(action, &QAction::triggered, item.same, &QAction::trigger);
        connect(item.same, &QAction::enabledChanged, action, &QAction::setEnabled);
        action->setEnabled(item.same->isEnabled());
    }
    ConnectMenus();
    FormCreate();
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { FQuitting = true; });
    DbAppIni1->Loaded();
}

TForm1::~TForm1()
{
    KillTimer1();
    FormDestroy();
    // The settings component writes the file when it goes, after the widths are in it.
    delete DbAppIni1;
}

void TForm1::ConnectMenus()
{
    connect(FUi->Connection1, &QAction::triggered, this, [this] { DbAppIni1->ShowLogonDialog(true); });
    connect(FUi->Exit1, &QAction::triggered, this, &QWidget::close);
    connect(FUi->Find1, &QAction::triggered, this, [this] {
        if (FUi->FindEdit->isEnabled() && FUi->FindEdit->isVisible()) {
            FUi->FindEdit->setFocus();
            FUi->FindEdit->clear();
        }
    });
    connect(FUi->Help2, &QAction::triggered, this, [this] { DbAppIni1->HelpOnActiveControl(); });
    connect(FUi->Contents1, &QAction::triggered, this, [this] { DbAppIni1->ShowHelpContents(); });
    connect(FUi->Index1, &QAction::triggered, this, [this] { DbAppIni1->ShowHelpIndex(); });
    connect(FUi->About1, &QAction::triggered, this, [this] { DbAppIni1->ShowAbout(); });
    connect(FUi->Helpfile1, &QAction::triggered, this, [this] { DbAppIni1->SelectHelpFile(); });

    connect(FUi->Pingitonce1, &QAction::triggered, this, &TForm1::Pingitonce1Click);
    connect(FUi->Runservice1, &QAction::triggered, this, &TForm1::Runservice1Click);
    connect(FUi->New1, &QAction::triggered, this, &TForm1::New1Click);
    connect(FUi->Edit1, &QAction::triggered, this, &TForm1::Edit1Click);
    connect(FUi->Delete1, &QAction::triggered, this, &TForm1::Delete1Click);
    connect(FUi->View1, &QAction::triggered, this, &TForm1::View1Click);
    connect(FUi->Grid, &QAbstractItemView::doubleClicked, this, &TForm1::GridDblClick);

    connect(FUi->Repport1, &QAction::triggered, this, &TForm1::Repport1Click);
    connect(FUi->ImportDevices1, &QAction::triggered, this, &TForm1::ImportDevices1Click);
    connect(FUi->ExportDevices1, &QAction::triggered, this, [this] { ExportDevices1Click(); });
    connect(FUi->ExportSpreadsheet1, &QAction::triggered, this, [this] { ExportDevices1Click(true); });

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
        QApplication::setWindowIcon(VigiloIcon());
    setWindowIcon(QApplication::windowIcon());
    FUi->Record1->setEnabled(false);
    EnableListControls(false);

    FUi->SortCombo->clear();
    for (const TGridColumn& column : GridColumns)
        FUi->SortCombo->addItem(QString::fromLatin1(column.field));
    FUi->SortCombo->setCurrentIndex(0);
    FOrderBy = SortOrders[0];

    const IniStore& ini = DbAppIni1->IniFile();
    for (int i = 0; i < int(std::size(GridColumns)); ++i) {
        const TGridColumn& column = GridColumns[i];
        if (!column.key)
            continue;
        const int width = ini.readInteger(PreferencesSection, QString::fromLatin1(column.key), column.width);
        FUi->Grid->setColumnWidth(i, width > 0 ? width : column.width);
    }
    // The single ping takes a name's address as the server does.
    QStringList familyProblems;
    Pinger->Family = PulsarSettings::ReadAddressFamily(ini, familyProblems);
    FAlertNotices = new AlertNotices(this);
    FAlertNotices->setEnabled(ini.readBool(PreferencesSection, AlertNotices::PreferenceKey, true));

    // Decided once per run: the menu and the indicator belong to a client beside its server.
    FServerMenuShown = QFileInfo::exists(ServerProgram());
    FUi->Server1->menuAction()->setVisible(FServerMenuShown);
    FUi->SrvPanel->setVisible(FServerMenuShown);
}

void TForm1::FormDestroy()
{
    IniStore& ini = DbAppIni1->IniFile();
    for (int i = 0; i < int(std::size(GridColumns)); ++i) {
        if (GridColumns[i].key)
            ini.writeInteger(
                PreferencesSection, QString::fromLatin1(GridColumns[i].key), FUi->Grid->columnWidth(i));
    }
}

void TForm1::EnableListControls(bool enabled)
{
    FUi->SortCombo->setEnabled(enabled);
    FUi->FindEdit->setEnabled(enabled);
    FUi->FindButton->setEnabled(enabled);
}

void TForm1::DbAppIni1Start()
{
    RestoreFormPlacement(PreferencesSection, this, DbAppIni1->IniFile());
}

void TForm1::DbAppIni1Logon()
{
    FDatabaseFile->remember(*ADOConnection1);
    // Asked once per logon: an inventory of an earlier installation lists as it always did.
    FHasHistory = LatencyHistory::exists(*ADOConnection1);
    FUi->Grid->setColumnHidden(RoundTripColumn, !FHasHistory);
    RebuildTabs();
    OpenList();
    ShowServerState();
    FUi->Grid->setEnabled(true);
    EnableListControls(true);
    FPopupEnabled = true;
    FUi->Record1->setEnabled(true);
    FReadFailed = false;
    SetTimer1();
    FUi->Grid->setFocus();
    FAlertNotices->reset();
    RefreshList();
}

void TForm1::DbAppIni1Logoff()
{
    if (FQuitting || QCoreApplication::closingDown())
        return;
    KillTimer1();
    FTicks = 0;
    FReadFailed = false;
    FAlertNotices->reset();
    FUi->Grid->setEnabled(false);
    EnableListControls(false);
    FUi->Grid->SetEmptyText(QString());
    FPopupEnabled = false;
    FUi->Record1->setEnabled(false);
    GridData->close();
    const QSignalBlocker blocker(FUi->TabControl1);
    while (FUi->TabControl1->count() > 0)
        FUi->TabControl1->removeTab(0);
    FUi->QorPanel1->update();
}

void TForm1::DbAppIni1Terminate(bool&)
{
    KillTimer1();
    SaveFormPlacement(PreferencesSection, this, DbAppIni1->IniFile());
}

void TForm1::RebuildTabs()
{
    TabData->close();
    TabData->setStatement(Inventory::selectRoles());
    TabData->open();
    FUi->Grid->SetEmptyText(TabData->recordCount() == 0 ? EmptyInventoryText : QString());
    QTabBar* tabs = FUi->TabControl1;
    if (tabs->count() == TabData->recordCount() + 1)
        return;
    const QSignalBlocker blocker(tabs);
    while (tabs->count() > 0)
        tabs->removeTab(0);
    // Each tab holds the role it lists ("" for the devices without one, none for "Alert"), so that
    // a role spelt "Other" and the devices without a role stay apart.
    tabs->addTab(AlertCaption);
    for (TabData->first(); !TabData->eof(); TabData->next()) {
        const QString role = TabData->asString(0);
        tabs->setTabData(tabs->addTab(role.isEmpty() ? OtherCaption : role), role);
    }
    tabs->setCurrentIndex(0);
}

void TForm1::OpenList()
{
    const int tab = FUi->TabControl1->currentIndex();
    if (tab < 0)
        return;
    // The role goes in as a bound value: a caption with a quote lists its devices.
    const SqlStatement statement = tab == 0
        ? Inventory::selectAlertList(FOrderBy, FHasHistory)
        : Inventory::selectRoleList(
            FUi->TabControl1->tabData(tab).toString(), tab == 1, FOrderBy, FHasHistory);
    GridData->close();
    GridData->setStatement(statement);
    GridData->open();
}

void TForm1::RememberSelection()
{
    const int tab = FUi->TabControl1->currentIndex();
    // Without a current tab the last remembered one stays: it is where the operator was.
    if (tab >= 0)
        FSavedTab = FUi->TabControl1->tabData(tab);
    FSavedId = GridData->isOpen() ? GridData->asInteger(QStringLiteral("AutoInc")) : 0;
    FSavedScroll = FUi->Grid->ScrollPosition();
}

void TForm1::RestoreSelection()
{
    QTabBar* tabs = FUi->TabControl1;
    int index = -1;
    for (int i = 0; i < tabs->count() && index < 0; ++i) {
        if (tabs->tabData(i) == FSavedTab)
            index = i;
    }
    // A tab that is gone (its role renamed or removed) gives way to "Alert", so that a tab is
    // always current and its list is the one shown.
    const bool sameTab = index >= 0;
    if (!sameTab && tabs->count() > 0)
        index = 0;
    {
        const QSignalBlocker blocker(tabs);
        tabs->setCurrentIndex(index);
    }
    OpenList();
    if (GridData->isOpen())
        GridData->locate(QStringLiteral("AutoInc"), FSavedId);
    // The same list read again stays where the operator scrolled it, wherever its current row is.
    if (sameTab)
        FUi->Grid->SetScrollPosition(FSavedScroll);
}

void TForm1::RefreshList()
{
    RememberSelection();
    RebuildTabs();
    RestoreSelection();
    FAlertNotices->listRead(*ADOConnection1);
}

void TForm1::SetTimer1()
{
    FTimer1.start(1000, this);
}

void TForm1::KillTimer1()
{
    FTimer1.stop();
}

void TForm1::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == FTimer1.timerId()) {
        WMTimer();
        return;
    }
    QMainWindow::timerEvent(event);
}

void TForm1::WMTimer()
{
    // FTicks counts the seconds since the list was last read. A re-read that fails leaves it
    // counting (the bar stays red) and is tried again every RefreshTicks seconds.
    if (FTicks >= RefreshTicks && FTicks % RefreshTicks == 0) {
        if (FBusy) {
            if (!FReadFailed)
                FTicks = 0;
        } else {
            PeriodicRefresh();
        }
    }
    ++FTicks;
    FUi->Grid->viewport()->update();
    FUi->QorPanel1->update();
    ShowServerState();
}

void TForm1::PeriodicRefresh()
{
    try {
        CheckInventoryFile();
        // A database that went away may have taken the connection with it (a restarted server).
        if (FReadFailed)
            Reconnect();
        RefreshList();
        FTicks = 0;
        FReadFailed = false;
    } catch (const std::exception& error) {
        if (!FReadFailed) {
            FReadFailed = true;
            ReportReadFailure(QString::fromUtf8(error.what()));
        }
    }
}

// Opens the connection again without closing the list: the rows read last stay on screen, under
// the red counter, until a re-read succeeds.
void TForm1::Reconnect()
{
    const QSignalBlocker blocker(ADOConnection1);
    ADOLink1->Connect();
    FDatabaseFile->remember(*ADOConnection1);
}

void TForm1::CheckInventoryFile()
{
    const QString changed = FDatabaseFile->changed(*ADOConnection1);
    if (changed.isEmpty())
        return;
    {
        const QSignalBlocker blocker(ADOConnection1);
        FDatabaseFile->close(*ADOConnection1);
    }
    throw DbError(changed);
}

// Shown from the event loop, not from inside the tick, and never while the last box is still
// open: the counter and the indicator go on behind it.
void TForm1::ReportReadFailure(const QString& message)
{
    QTimer::singleShot(0, this, [this, message] {
        if (FErrorBoxOpen)
            return;
        FErrorBoxOpen = true;
        try {
            MessageBox::error(
                message + QStringLiteral("\n\nThe list is read again every %1 seconds.").arg(RefreshTicks),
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
    OpenList();
}

void TForm1::SortComboCloseUp()
{
    const int item = FUi->SortCombo->currentIndex();
    if (item >= 0 && item < int(std::size(SortOrders)))
        FOrderBy = SortOrders[item];
    OpenList();
}

void TForm1::FindButtonClick()
{
    const QString wanted = QLocale().toUpper(FUi->FindEdit->text());
    const int start = GridData->recNo();
    bool found = false;
    {
        const TBusyScope busy(FBusy, GridData);
        // A repeated search goes on after the current row, also after a match on the first row
        // (which leaves the list at its beginning as if nothing had been visited).
        if (!GridData->bof() || (FFoundRow > 0 && GridData->recNo() == FFoundRow))
            GridData->next();
        if (FUi->FindEdit->isModified())
            GridData->first();
        FUi->FindEdit->setModified(false);
        while (!found && !GridData->eof()) {
            for (int i = 0; i < GridData->fieldCount() && !found; ++i) {
                // The stored text of each field: times as their day count, not as displayed.
                if (!wanted.isEmpty() && QLocale().toUpper(GridData->asString(i)).contains(wanted))
                    found = true;
            }
            if (!found)
                GridData->next();
        }
        if (found)
            FFoundRow = GridData->recNo();
        else
            GridData->setRecNo(start);
    }
    if (!found)
        MessageBox::information(FUi->FindEdit->text() + QStringLiteral(" not found"), this);
}

void TForm1::GridDataAfterOpen()
{
    FFoundRow = 0;
    DbTableModel* model = FUi->Grid->TableModel();
    model->clearFieldTexts();
    for (int i = 0; i < GridData->fieldCount(); ++i) {
        const QMetaType::Type type = GridData->fieldType(i);
        if (type == QMetaType::Double || type == QMetaType::Float)
            model->setFieldText(GridData->fieldName(i), &TForm1::FloatFieldGetText);
    }
    model->setFieldText(QString::fromLatin1(RoundTripGridColumn.field), &TForm1::RoundTripText);
}

QString TForm1::RoundTripText(const QVariant& value)
{
    if (value.isNull())
        return {};
    // As many decimals as make a difference: 0.05 ms on a LAN, 23.4 ms, 250 ms across the world.
    const double ms = value.toDouble();
    return QString::number(ms, 'f', ms < 10 ? 2 : ms < 100 ? 1 : 0) + QStringLiteral(" ms");
}

QString TForm1::FloatFieldGetText(const QVariant& value)
{
    // No time at all (day 0 is 30.12.1899): a device never pinged, or one that never answered.
    const double dayCount = value.isNull() ? 0.0 : value.toDouble();
    return dayCount == 0.0 ? NeverText : FormatDayCount(dayCount);
}

void TForm1::GridDrawColumnCell(QPainter& canvas, const QRect& rect, int row, int dataCol, bool selected)
{
    const DbTableModel* model = FUi->Grid->TableModel();
    const auto read = [&](int column) {
        const QVariant value = model->value(row, column);
        return value.isNull() ? 0.0 : value.toDouble();
    };
    const double lastPing = read(3);
    const double pingedAt = read(4);
    const int pingInterval = int(read(5));

    QColor brush = canvas.brush().color();
    QColor font = canvas.pen().color();
    if (selected)
        brush = Grey;
    const TLastPingState state = LastPingState(lastPing, pingedAt, pingInterval);
    if (dataCol == LastPingColumn && state == TLastPingState::Late) {
        font = palette().color(QPalette::WindowText);
        brush = Yellow;
    } else if (dataCol == LastPingColumn && state == TLastPingState::Lost) {
        font = palette().color(QPalette::Base);
        brush = Red;
    }
    canvas.fillRect(rect, brush);
    if (dataCol > 2 && pingInterval <= 0)
        return; // the ping cells of a device that is not monitored stay empty
    canvas.setPen(font);
    canvas.save();
    canvas.setClipRect(rect);
    // A text wider than its column ends in "…", so that a cut is seen as one.
    const QRect textRect = rect.adjusted(3, 0, -2, 0);
    const QString text = canvas.fontMetrics().elidedText(
        model->text(row, dataCol), Qt::ElideRight, textRect.width(), Qt::TextSingleLine);
    canvas.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, text);
    canvas.restore();
}

void TForm1::qorPanel1Paint(TQorPanel*, QPainter& canvas, const QRect& rect)
{
    // The number stands on the top of the bar, so that a larger desktop font is not cut by it.
    QRect bar = rect;
    bar.setTop(14);
    canvas.setPen(palette().color(QPalette::WindowText));
    canvas.setFont(FUi->QorPanel1->font());
    const QFontMetrics metrics(canvas.font());
    canvas.drawText(QPoint(rect.left() + 22, bar.top() - 1 - metrics.descent() + 1), QString::number(FTicks));
    QColor colour = Lime;
    if (FTicks >= RefreshTicks) {
        colour = Red;
    } else if (FTicks % 2 == 1) {
        bar.setRight(30);
    } else {
        bar.setLeft(30);
    }
    canvas.fillRect(bar, colour);
}

void TForm1::ShowGridPopup(const QPoint& pos)
{
    if (FPopupEnabled)
        PopupMenu1->popup(FUi->Grid->viewport()->mapToGlobal(pos));
}
