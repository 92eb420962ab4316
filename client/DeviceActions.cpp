#include "client/DeviceActions.h"

#include "client/AlertNotices.h"
#include "client/DeviceList.h"
#include "client/RefreshCycle.h"
#include "client/TBusyScope.h"
#include "client/records/DevicePing.h"
#include "client/records/ModalResult.h"
#include "client/records/TEditDlg.h"
#include "client/records/TViewDlg.h"
#include "client/report/TReportDlg.h"
#include "platform/shell/ExecuteProgram.h"
#include "inventory/DeviceParents.h"
#include "inventory/Inventory.h"
#include "framework/app/MessageBox.h"
#include "framework/db/TQorDbGrid.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/icmp/IcmpClient.h"

#include <QScopeGuard>

namespace
{

// Milliseconds an echo request waits for its answer: slow devices are given more time.
constexpr int QuickTimeout = 100;
constexpr int SlowTimeout = 500;

} // namespace

DeviceActions::DeviceActions(const Context& context, QWidget* window)
    : QObject(window)
    , FContext(context)
    , FWindow(window)
    , FPinger(std::make_unique<IcmpClient>())
{
    FPinger->ReceiveTimeout = QuickTimeout;
    FPinger->OnReply = [this](const IcmpReply& reply) { showReply(reply); };
}

DeviceActions::~DeviceActions() = default;

void DeviceActions::pingCurrent()
{
    const DbQuery& list = *FContext.list.query();
    // With no device listed there is nothing to ping.
    if (!list.isOpen() || list.recNo() == 0)
        return;
    FPinger->Host = list.asString(QStringLiteral("IPAddress"));
    FPinger->ReceiveTimeout = list.asInteger(QStringLiteral("AcceptSlow")) < 1 ? QuickTimeout : SlowTimeout;
    const QString name = list.asString(QStringLiteral("DeviceName"));
    FPingedDevice = name.isEmpty() || name == FPinger->Host
        ? FPinger->Host
        : name + QStringLiteral(" (") + FPinger->Host + u')';
    const auto pinged = qScopeGuard([this] { FPingedDevice.clear(); });
    // The answer is shown by showReply before Ping returns; errors of the echo client itself
    // (unknown host, no socket) reach the application's error report.
    FPinger->ping(QByteArrayLiteral(" "), 1);
}

void DeviceActions::showReply(const IcmpReply& reply)
{
    const QString pinged = FPingedDevice.isEmpty() ? FPinger->Host : FPingedDevice;
    MessageBox::information(pinged + QStringLiteral(": ") + DevicePing::replyText(reply.status), FWindow);
}

void DeviceActions::pingNote(TQorDbGrid* notes)
{
    DbQuery* note = notes->dataSet();
    if (!note || !note->isOpen() || note->recNo() == 0)
        return;
    // The time-out stays as the last ping of a device set it.
    DevicePing::pingAddressText(*FPinger, note->asString(QStringLiteral("Content")), FWindow);
}

void DeviceActions::runService()
{
    const DbQuery& list = *FContext.list.query();
    const bool row = list.isOpen() && list.recNo() > 0;
    const QString program = row ? list.asString(QStringLiteral("ServiceProgram")).trimmed() : QString();
    if (program.isEmpty()) {
        MessageBox::information(QStringLiteral("No program to execute"), FWindow);
        return;
    }
    // Started detached; whether it could be started is not followed up.
    ExecuteProgram(program, list.asString(QStringLiteral("Parametres")));
}

void DeviceActions::newDevice()
{
    openEditDialog(0);
}

void DeviceActions::editCurrent()
{
    const int key = FContext.list.currentKey();
    if (key != 0)
        openEditDialog(key);
}

void DeviceActions::openEditDialog(int key)
{
    const TBusyScope busy(FContext.cycle);
    DeviceList& list = FContext.list;
    list.RememberSelection();
    TEditDlg dialog(&FContext.connection, FWindow);
    // The role choices are the roles of the tabs, a missing role as an empty entry.
    dialog.addRoles(list.roles());
    dialog.CurrentUserName = FContext.userName;
    dialog.setPinger(FPinger.get());
    if (key == 0)
        dialog.PrepareNew();
    else
        dialog.LoadRecord(key);
    if (dialog.exec() == ModalResult::Ok) {
        // The list is read again on the same tab, on the device that was current before.
        list.RebuildTabs();
        list.RestoreSelection();
        if (key != 0)
            FContext.notices.ownChange(FContext.connection, {key});
    }
}

void DeviceActions::deleteCurrent()
{
    const int key = FContext.list.currentKey();
    if (key == 0)
        return;
    const TBusyScope busy(FContext.cycle);
    DbQuery& list = *FContext.list.query();
    const QString question = QStringLiteral("Do you want to delete ") + QLatin1Char('"')
        + list.asString(QStringLiteral("DeviceName")) + QLatin1Char('"') + QStringLiteral(" on ")
        + list.asString(QStringLiteral("IPAddress")) + QStringLiteral(" ?");
    // No is the default: Enter alone never deletes.
    if (MessageBox::question(question, QMessageBox::Warning, FWindow, QMessageBox::No) != QMessageBox::Yes)
        return;
    // The notes first, then the device; the grid moves to the neighbouring row. The tabs follow
    // at the next periodic re-read.
    // Notes and device together: a device that cannot be deleted keeps its notes.
    DbConnection& connection = FContext.connection;
    connection.inTransaction(
        [&] {
            const SqlStatement notes = Inventory::deleteNotesOfDevice(key);
            connection.execute(notes.text, notes.values);
            DeviceParents::clear(connection, {key});
            list.deleteRow();
        },
        QStringLiteral("Deleting the device"));
    FContext.notices.ownChange(connection, {key});
}

void DeviceActions::viewCurrent()
{
    const int key = FContext.list.currentKey();
    if (key == 0)
        return;
    const TBusyScope busy(FContext.cycle);
    TViewDlg dialog(FWindow);
    dialog.setWindowTitle(FContext.list.query()->asString(QStringLiteral("DeviceName")));
    dialog.OnGridDblClick = [this](TQorDbGrid* sender) { pingNote(sender); };
    dialog.openNotes(&FContext.connection, key);
    if (FContext.list.hasHistory())
        dialog.openLatency(&FContext.connection, key);
    dialog.exec();
}

void DeviceActions::report()
{
    const TBusyScope busy(FContext.cycle);
    TReportDlg::run(FWindow, FContext.connection);
}
