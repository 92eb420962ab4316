// The main window's actions on the device in the current row of the list: ping it once, start its
// service program, create, edit or delete a device, view its notes.
#include "client/TForm1.h"

#include "ui_TForm1.h"

#include "client/AlertNotices.h"
#include "client/TBusyScope.h"
#include "client/records/DevicePing.h"
#include "client/records/ModalResult.h"
#include "client/records/TEditDlg.h"
#include "client/records/TViewDlg.h"
#include "client/report/TReportDlg.h"
#include "platform/shell/ExecuteProgram.h"
#include "inventory/Inventory.h"
#include "framework/db/TConnectionLink.h"
#include "framework/app/MessageBox.h"
#include "framework/db/TDbAppIni.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/icmp/IcmpClient.h"

#include <QComboBox>
#include <QScopeGuard>

namespace
{

// Milliseconds an echo request waits for its answer: slow devices are given more time.
constexpr int QuickTimeout = 100;
constexpr int SlowTimeout = 500;

const QString AutoIncField = QStringLiteral("AutoInc");

} // namespace

int TForm1::CurrentDeviceKey() const
{
    if (!GridData->isOpen() || GridData->recNo() == 0)
        return 0;
    return GridData->asInteger(AutoIncField);
}

void TForm1::Pingitonce1Click()
{
    // With no device listed there is nothing to ping.
    if (!GridData->isOpen() || GridData->recNo() == 0)
        return;
    Pinger->Host = GridData->asString(QStringLiteral("IPAddress"));
    Pinger->ReceiveTimeout
        = GridData->asInteger(QStringLiteral("AcceptSlow")) < 1 ? QuickTimeout : SlowTimeout;
    const QString name = GridData->asString(QStringLiteral("DeviceName"));
    FPingedDevice = name.isEmpty() || name == Pinger->Host
        ? Pinger->Host
        : name + QStringLiteral(" (") + Pinger->Host + u')';
    const auto pinged = qScopeGuard([this] { FPingedDevice.clear(); });
    // The answer is shown by PingerReply before Ping returns; errors of the echo client itself
    // (unknown host, no socket) reach the application's error report.
    Pinger->Ping(QByteArrayLiteral(" "), 1);
}

void TForm1::GridDblClick()
{
    Pingitonce1Click();
}

void TForm1::PingerReply(const IcmpReply& reply)
{
    // The answer names what was pinged: the list's device, else the address (a note's, say).
    const QString pinged = FPingedDevice.isEmpty() ? Pinger->Host : FPingedDevice;
    MessageBox::information(pinged + QStringLiteral(": ") + DevicePing::ReplyText(reply.status), this);
}

void TForm1::Runservice1Click()
{
    const bool row = GridData->isOpen() && GridData->recNo() > 0;
    const QString program = row ? GridData->asString(QStringLiteral("ServiceProgram")).trimmed() : QString();
    if (program.isEmpty()) {
        MessageBox::information(QStringLiteral("No program to execute"), this);
        return;
    }
    // Started detached; whether it could be started is not followed up.
    ExecuteProgram(program, GridData->asString(QStringLiteral("Parametres")));
}

void TForm1::New1Click()
{
    OpenEditDialog(0);
}

void TForm1::Edit1Click()
{
    const int key = CurrentDeviceKey();
    if (key != 0)
        OpenEditDialog(key);
}

void TForm1::OpenEditDialog(int key)
{
    const TBusyScope busy(FBusy);
    RememberSelection();
    TEditDlg dialog(ADOConnection1, this);
    // The role choices are the roles of the tabs, a missing role as an empty entry.
    QStringList roles;
    for (TabData->first(); !TabData->eof(); TabData->next())
        roles.append(TabData->asString(0));
    dialog.AddRoles(roles);
    dialog.CurrentUserName = [this] { return DbAppIni1->CurrentUserName(); };
    dialog.SetPinger(Pinger.get());
    if (key == 0)
        dialog.PrepareNew();
    else
        dialog.LoadRecord(key);
    if (dialog.exec() == ModalResult::Ok) {
        // The list is read again on the same tab, on the device that was current before.
        RebuildTabs();
        RestoreSelection();
        if (key != 0)
            FAlertNotices->ownChange(*ADOConnection1, {key});
    }
}

void TForm1::Delete1Click()
{
    const int key = CurrentDeviceKey();
    if (key == 0)
        return;
    const TBusyScope busy(FBusy);
    const QString question = QStringLiteral("Do you want to delete ") + QLatin1Char('"')
        + GridData->asString(QStringLiteral("DeviceName")) + QLatin1Char('"') + QStringLiteral(" on ")
        + GridData->asString(QStringLiteral("IPAddress")) + QStringLiteral(" ?");
    // No is the default: Enter alone never deletes.
    if (MessageBox::question(question, QMessageBox::Warning, this, QMessageBox::No) != QMessageBox::Yes)
        return;
    // The notes first, then the device; the grid moves to the neighbouring row. The tabs follow
    // at the next periodic re-read.
    // Notes and device together: a device that cannot be deleted keeps its notes.
    ADOConnection1->inTransaction(
        [&] {
            const SqlStatement notes = Inventory::deleteNotesOfDevice(key);
            ADOConnection1->execute(notes.text, notes.values);
            GridData->deleteRow();
        },
        QStringLiteral("Deleting the device"));
    FAlertNotices->ownChange(*ADOConnection1, {key});
}

void TForm1::View1Click()
{
    const int key = CurrentDeviceKey();
    if (key == 0)
        return;
    const TBusyScope busy(FBusy);
    TViewDlg dialog(this);
    dialog.setWindowTitle(GridData->asString(QStringLiteral("DeviceName")));
    dialog.OnGridDblClick = [this](TQorDbGrid* sender) { PingContent(sender); };
    dialog.OpenNotes(ADOConnection1, key);
    if (FHasHistory)
        dialog.OpenLatency(ADOConnection1, key);
    dialog.exec();
}

void TForm1::Repport1Click()
{
    const TBusyScope busy(FBusy);
    TReportDlg::Run(this, *ADOConnection1);
}

void TForm1::PingContent(TQorDbGrid* sender)
{
    DbQuery* notes = sender->DataSet();
    if (!notes || !notes->isOpen() || notes->recNo() == 0)
        return;
    // The time-out stays as the last ping of a device set it.
    DevicePing::PingAddressText(*Pinger, notes->asString(QStringLiteral("Content")), this);
}
