#include "client/DeviceList.h"

#include "client/AlertNotices.h"
#include "inventory/DayCount.h"
#include "settings/IniStore.h"
#include "inventory/Inventory.h"
#include "inventory/LatencyHistory.h"
#include "framework/db/DbTableModel.h"
#include "framework/db/TQorDbGrid.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "text/RoundTripText.h"

#include <QLocale>
#include <QSignalBlocker>
#include <QTabBar>

namespace
{

const QString AlertCaption = QStringLiteral("Alert");
const QString OtherCaption = QStringLiteral("Other");
const QString NeverText = QStringLiteral("never");
const QString AutoIncField = QStringLiteral("AutoInc");

// Shown on an inventory without devices, where the list would be an empty "Alert" tab.
const QString EmptyInventoryText = QStringLiteral(
    "The inventory has no devices yet.\n\nAdd one with Record > New (Ctrl+N) or vigilo-admin add, "
    "or many from a CSV file with Data > Import devices...\n\n"
    "A device with no ping interval is not pinged.");

QString dayCountText(const QVariant& value)
{
    // No time at all (day 0 is 30.12.1899): a device never pinged, or one that never answered.
    const double dayCount = value.isNull() ? 0.0 : value.toDouble();
    return dayCount == 0.0 ? NeverText : formatDayCount(dayCount);
}

// The last round-trip time of a device, in milliseconds; empty when it never answered.
QString roundTripCell(const QVariant& value)
{
    if (value.isNull())
        return {};
    return roundTripText(value.toDouble());
}

} // namespace

DeviceList::DeviceList(
    DbConnection& connection, QTabBar& tabs, TQorDbGrid& grid, AlertNotices& notices, QObject* parent)
    : QObject(parent)
    , FConnection(connection)
    , FTabs(tabs)
    , FGrid(grid)
    , FNotices(notices)
    , FGridData(new DbQuery(&connection, this))
    , FTabData(new DbQuery(&connection, this))
    , FOrderBy(ListColumns::info(ListColumn::IPAddress).orderBy)
{
    FGridData->setObjectName(QStringLiteral("GridData"));
    FTabData->setObjectName(QStringLiteral("TabData"));
    QList<TQorDbGrid::TColumn> columns;
    for (const ListColumnInfo& column : ListColumns::all())
        columns.append({column.field, column.title, column.width});
    FGrid.setColumns(columns);
    FGrid.setColumnHidden(ListColumns::index(ListColumn::RoundTripMs), true);
    FGrid.setDataSet(FGridData);
    connect(FGridData, &DbQuery::afterOpen, this, &DeviceList::listOpened);
}

QStringList DeviceList::roles() const
{
    QStringList roles;
    for (FTabData->first(); !FTabData->eof(); FTabData->next())
        roles.append(FTabData->asString(0));
    return roles;
}

int DeviceList::currentKey() const
{
    if (!FGridData->isOpen() || FGridData->recNo() == 0)
        return 0;
    return FGridData->asInteger(AutoIncField);
}

void DeviceList::readWidths(const IniStore& ini, const QString& section)
{
    for (const ListColumnInfo& column : ListColumns::all()) {
        if (column.widthKey.isEmpty())
            continue;
        const int width = ini.readInteger(section, column.widthKey, column.width);
        FGrid.setColumnWidth(ListColumns::index(column.column), width > 0 ? width : column.width);
    }
}

void DeviceList::writeWidths(IniStore& ini, const QString& section) const
{
    for (const ListColumnInfo& column : ListColumns::all()) {
        if (!column.widthKey.isEmpty())
            ini.writeInteger(section, column.widthKey, FGrid.columnWidth(ListColumns::index(column.column)));
    }
}

void DeviceList::logon()
{
    // Asked once per logon: an inventory of an earlier installation lists as it always did.
    FRoundTrips = LatencyHistory::roundTrips(FConnection);
    FParents.logon(FConnection);
    FGrid.setColumnHidden(ListColumns::index(ListColumn::RoundTripMs), !hasHistory());
    RebuildTabs();
    OpenList();
}

void DeviceList::clear()
{
    FGrid.setEmptyText(QString());
    FQuiet.clear();
    FGridData->close();
    FParents.clear();
    const QSignalBlocker blocker(FTabs);
    while (FTabs.count() > 0)
        FTabs.removeTab(0);
}

void DeviceList::RebuildTabs()
{
    FTabData->close();
    FTabData->setStatement(Inventory::selectRoles());
    FTabData->open();
    FGrid.setEmptyText(FTabData->recordCount() == 0 ? EmptyInventoryText : QString());
    if (FTabs.count() == FTabData->recordCount() + 1)
        return;
    const QSignalBlocker blocker(FTabs);
    while (FTabs.count() > 0)
        FTabs.removeTab(0);
    // Each tab holds the role it lists ("" for the devices without one, none for "Alert"), so that
    // a role spelt "Other" and the devices without a role stay apart.
    FTabs.addTab(AlertCaption);
    for (FTabData->first(); !FTabData->eof(); FTabData->next()) {
        const QString role = FTabData->asString(0);
        FTabs.setTabData(FTabs.addTab(role.isEmpty() ? OtherCaption : role), role);
    }
    FTabs.setCurrentIndex(0);
}

void DeviceList::OpenList()
{
    const int tab = FTabs.currentIndex();
    if (tab < 0)
        return;
    // The role goes in as a bound value: a caption with a quote lists its devices.
    SqlStatement statement = tab == 0
        ? Inventory::selectAlertList(FOrderBy, FRoundTrips)
        : Inventory::selectRoleList(FTabs.tabData(tab).toString(), tab == 1, FOrderBy, FRoundTrips);
    if (tab == 0)
        FParents.arrange(FConnection, statement);
    else
        FParents.forget();
    FGridData->close();
    FGridData->setStatement(statement);
    FGridData->open();
}

void DeviceList::sortBy(const QString& field)
{
    const std::optional<ListColumn> column = ListColumns::named(field);
    if (column && !ListColumns::info(*column).orderBy.isEmpty())
        FOrderBy = ListColumns::info(*column).orderBy;
    OpenList();
}

void DeviceList::RememberSelection()
{
    const int tab = FTabs.currentIndex();
    // Without a current tab the last remembered one stays: it is where the operator was.
    if (tab >= 0)
        FSavedTab = FTabs.tabData(tab);
    FSavedId = FGridData->isOpen() ? FGridData->asInteger(AutoIncField) : 0;
    FSavedScroll = FGrid.scrollPosition();
}

void DeviceList::RestoreSelection()
{
    int index = -1;
    for (int i = 0; i < FTabs.count() && index < 0; ++i) {
        if (FTabs.tabData(i) == FSavedTab)
            index = i;
    }
    // A tab that is gone (its role renamed or removed) gives way to "Alert", so that a tab is
    // always current and its list is the one shown.
    const bool sameTab = index >= 0;
    if (!sameTab && FTabs.count() > 0)
        index = 0;
    {
        const QSignalBlocker blocker(FTabs);
        FTabs.setCurrentIndex(index);
    }
    OpenList();
    if (FGridData->isOpen())
        FGridData->locate(AutoIncField, FSavedId);
    // The same list read again stays where the operator scrolled it, wherever its current row is.
    if (sameTab)
        FGrid.setScrollPosition(FSavedScroll);
}

void DeviceList::RefreshList()
{
    RememberSelection();
    RebuildTabs();
    RestoreSelection();
    FNotices.listRead(FConnection);
}

bool DeviceList::find(const QString& text, bool fromStart)
{
    const QString wanted = QLocale().toUpper(text);
    const int start = FGridData->recNo();
    // A repeated search goes on after the current row, also after a match on the first row
    // (which leaves the list at its beginning as if nothing had been visited).
    if (!FGridData->bof() || (FFoundRow > 0 && FGridData->recNo() == FFoundRow))
        FGridData->next();
    if (fromStart)
        FGridData->first();
    bool found = false;
    while (!found && !FGridData->eof()) {
        for (int i = 0; i < FGridData->fieldCount() && !found; ++i) {
            // The stored text of each field: times as their day count, not as displayed.
            if (!wanted.isEmpty() && QLocale().toUpper(FGridData->asString(i)).contains(wanted))
                found = true;
        }
        if (!found)
            FGridData->next();
    }
    if (found)
        FFoundRow = FGridData->recNo();
    else
        FGridData->setRecNo(start);
    return found;
}

DeviceList::CellLook DeviceList::cellLook(int row, ListColumn column) const
{
    const DbTableModel* model = FGrid.tableModel();
    const auto read = [&](ListColumn field) {
        const QVariant value = model->value(row, ListColumns::index(field));
        return value.isNull() ? 0.0 : value.toDouble();
    };
    const int pingInterval = int(read(ListColumn::PingInterval));
    CellLook look;
    if (column == ListColumn::LastPing) {
        const TLastPingState state
            = lastPingState(read(ListColumn::LastPing), read(ListColumn::PingedAt), pingInterval);
        if (state == TLastPingState::Late || state == TLastPingState::Lost)
            look.state = state;
    }
    look.textShown = !ListColumns::info(column).aboutPings || pingInterval > 0;
    if (column == ListColumn::DeviceName)
        look.mark = FQuiet.mark(rowKey(row), rowSite(row));
    if (FParents.isEmpty() || (column != ListColumn::LastPing && column != ListColumn::DeviceName))
        return look;
    const qint64 key = rowKey(row);
    const Unreachable::Behind* behind = FParents.behind(key);
    if (!behind)
        return look;
    if (column == ListColumn::LastPing) {
        look.unreachable = true;
        look.text = QStringLiteral("behind ")
            + (behind->parentName.isEmpty() ? behind->parentAddress : behind->parentName);
    } else {
        // Indented under its parent, as deep as the chain of parents that are down.
        look.text = QString(2 * FParents.depth(key), u' ') + QStringLiteral("↳ ")
            + model->text(row, ListColumns::index(column));
    }
    return look;
}

qint64 DeviceList::rowKey(int row) const
{
    const int field = FGridData->isOpen() ? FGridData->fieldIndex(AutoIncField) : -1;
    return field < 0 ? 0 : FGridData->rowValue(row, field).toLongLong();
}

QString DeviceList::rowSite(int row) const
{
    return FGrid.tableModel()->value(row, ListColumns::index(ListColumn::SiteName)).toString();
}

void DeviceList::listOpened()
{
    FFoundRow = 0;
    FQuiet.read(FConnection);
    DbTableModel* model = FGrid.tableModel();
    model->clearFieldTexts();
    for (int i = 0; i < FGridData->fieldCount(); ++i) {
        const QMetaType::Type type = FGridData->fieldType(i);
        if (type == QMetaType::Double || type == QMetaType::Float)
            model->setFieldText(FGridData->fieldName(i), &dayCountText);
    }
    model->setFieldText(ListColumns::info(ListColumn::RoundTripMs).field, &roundTripCell);
}
