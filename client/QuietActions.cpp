/*
 * Builds the menu items that quieten a device's alerts and handles them. Each handler works on the
 * current row of the device list: it stops when there is none and holds the periodic re-read back
 * with a busy scope. It then checks that the inventory has the table it needs and reads the
 * device's fields from the list's query. Finally it shows a dialog and, when something may have
 * changed, reads the list again. The object is parented to the window, which also parents every
 * dialog and message box.
 */
#include "client/QuietActions.h"

#include "client/DeviceList.h"
#include "client/TAckDlg.h"
#include "client/TBusyScope.h"
#include "client/TMaintenanceDlg.h"
#include "framework/app/MessageBox.h"
#include "inventory/Acknowledgements.h"
#include "inventory/LastPingState.h"
#include "inventory/MaintenanceWindows.h"
#include "platform/db/DbQuery.h"
#include "platform/machine/Clock.h"
#include "platform/machine/UserNames.h"

#include <QAction>
#include <QMenu>

QuietActions::QuietActions(const Context& context, QWidget* window)
    : QObject(window)
    , FContext(context)
    , FWindow(window)
{
}

void QuietActions::addTo(QMenu& record, QMenu& popup)
{
    // Every entry yields two actions, one per menu, both connected to the same handler, so the
    // Record menu and the pop-up behave alike; only the object names differ.
    const struct {
        const char* name;
        QString text;
        void (QuietActions::*handler)();
    } items[] = {
        {"Acknowledge", QStringLiteral("&Acknowledge..."), &QuietActions::acknowledgeCurrent},
        {"Maintenance", QStringLiteral("&Maintenance..."), &QuietActions::maintainDevice},
        {"SiteMaintenance", QStringLiteral("Site m&aintenance..."), &QuietActions::maintainSite},
    };
    for (const auto& item : items) {
        for (QMenu* menu : {&record, &popup}) {
            QAction* action = menu->addAction(item.text);
            action->setObjectName(QString::fromLatin1(item.name) + (menu == &record ? u'1' : u'2'));
            connect(action, &QAction::triggered, this, item.handler);
        }
    }
}

// Returns its input unchanged so that a caller can test and report in one expression; the message
// appears only when the table is missing.
bool QuietActions::tableThere(bool there, const QString& table, const QString& what)
{
    if (!there)
        MessageBox::information(
            QStringLiteral("The inventory has no table %1 yet, so it keeps no %2.\n\n"
                           "\"vigilo-admin upgrade\" adds it; the inventory keeps working as "
                           "before without it.")
                .arg(table, what),
            FWindow);
    return there;
}

void QuietActions::acknowledgeCurrent()
{
    // 0 means the list has no current row; the action then does nothing and shows nothing.
    const int key = FContext.list.currentKey();
    if (key == 0)
        return;
    // The scope lasts until the handler returns, so the re-read stays held back through the table
    // check, the message boxes and the dialog.
    const TBusyScope busy(FContext.cycle);
    DbConnection& connection = FContext.connection;
    if (!tableThere(Acknowledgements::exists(connection), QStringLiteral("PingAcks"),
            QStringLiteral("acknowledgements")))
        return;
    // The fields are read from the query's current record, the same row whose key was taken above.
    const DbQuery& list = *FContext.list.query();
    const QString device = QStringLiteral("%1 (%2)").arg(
        list.asString(QStringLiteral("DeviceName")), list.asString(QStringLiteral("IPAddress")));
    const auto dayCount = [&list](const QString& column) {
        const QVariant value = list.value(column);
        return value.isNull() ? 0.0 : value.toDouble();
    };
    const TLastPingState state = lastPingState(dayCount(QStringLiteral("LastPing")),
        dayCount(QStringLiteral("PingedAt")), int(dayCount(QStringLiteral("PingInterval"))));
    // Only a device that is Late or Lost is acknowledged; any other state is refused with a
    // message and no dialog.
    if (state != TLastPingState::Late && state != TLastPingState::Lost) {
        MessageBox::information(
            device + QStringLiteral(" answers: only a device that does not answer is acknowledged."),
            FWindow);
        return;
    }
    TAckDlg dialog(device, FWindow);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // False means the device row is gone; the list is read again in either case, so such a device
    // also leaves the list.
    if (!Acknowledgements::acknowledge(
            connection, key, UserNames::current(), dialog.comment(), Clock::now().toUTC()))
        MessageBox::information(device + QStringLiteral(" is no longer in the inventory."), FWindow);
    FContext.list.RefreshList();
}

void QuietActions::maintainDevice()
{
    editWindows(false);
}

void QuietActions::maintainSite()
{
    editWindows(true);
}

// A site's dialog gets key 0 and the site name, and a device's dialog gets the key and an empty
// site, so each dialog edits the windows of exactly one of the two.
void QuietActions::editWindows(bool ofSite)
{
    const int key = FContext.list.currentKey();
    if (key == 0)
        return;
    const TBusyScope busy(FContext.cycle);
    if (!tableThere(MaintenanceWindows::exists(FContext.connection), QStringLiteral("PingWindows"),
            QStringLiteral("maintenance windows")))
        return;
    const DbQuery& list = *FContext.list.query();
    const QString site = list.asString(QStringLiteral("SiteName"));
    // Site maintenance needs a site; a device without one is refused before any dialog opens.
    if (ofSite && site.isEmpty()) {
        MessageBox::information(QStringLiteral("The device has no site."), FWindow);
        return;
    }
    const QString caption = ofSite
        ? QStringLiteral("site ") + site
        : QStringLiteral("%1 (%2)").arg(
            list.asString(QStringLiteral("DeviceName")), list.asString(QStringLiteral("IPAddress")));
    TMaintenanceDlg dialog(
        FContext.connection, ofSite ? 0 : key, ofSite ? site : QString(), caption, FWindow);
    dialog.exec();
    // The list is read again only when the dialog reports a change, so closing it unchanged costs
    // no query.
    if (dialog.changed())
        FContext.list.RefreshList();
}
