// screenshots_main DIR: the main window on a demonstration inventory, as PNG files in DIR: on its
// "Alert" tab (main-window-alert.png) and on a role tab (main-window-role.png). The window logs on
// through its settings file as the program does; the server beside it is started from its Server
// menu, in a runtime folder of its own, and closed again at the end.
#include "client/DeviceList.h"
#include "client/RefreshCycle.h"
#include "client/TForm1.h"
#include "client/TImportDlg.h"
#include "client/TMaintenanceDlg.h"
#include "settings/IniStore.h"
#include "inventory/Inventory.h"
#include "framework/app/TApplication.h"
#include "inventory/Acknowledgements.h"
#include "inventory/LastPingState.h"
#include "inventory/MaintenanceWindows.h"
#include "platform/control/ControlChannel.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "platform/machine/Clock.h"
#include "tests/client/Devices.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TempInventory.h"

#include "ui_TForm1.h"
#include "ui_TImportDlg.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

namespace
{

int fail(const char* what)
{
    std::fprintf(stderr, "screenshots_main: %s\n", what);
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    TApplication app(argc, argv);
    if (argc < 2)
        return fail("usage: screenshots_main DIR");
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    // A widget's picture is painted when it is grabbed; the events still pending (a new current
    // row, another tab) are handled first, so that it shows them.
    const auto save = [&out](QWidget& widget, const QString& file) {
        QCoreApplication::processEvents();
        return widget.grab().save(out.filePath(file));
    };

    QTemporaryDir root;
    QDir folder(root.path());
    folder.mkdir(QStringLiteral("run"));
    QFile::setPermissions(
        folder.filePath(QStringLiteral("run")), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(folder.filePath(QStringLiteral("run"))));

    // The inventory, the settings file and the server, side by side as an installation has them.
    const QString binDir = QCoreApplication::applicationDirPath() + QStringLiteral("/../bin");
    if (!QFile::copy(
            QDir(binDir).filePath(QStringLiteral("pulsar")), folder.filePath(QStringLiteral("pulsar"))))
        return fail("no build/bin/pulsar to put beside the client");
    {
        TempInventory demo(folder.filePath(QStringLiteral("vigilo.db")));
        ClientDevices::fillDemo(demo.connection());
    }
    const QString iniPath = SettingsFile::write(folder.filePath(QStringLiteral("vigilo.ini")),
        SettingsFile::section(QStringLiteral("Connection"),
            {QStringLiteral("RCT=1"),
                QStringLiteral("ConnectionString=Provider=SQLite;Data Source=vigilo.db"),
                QStringLiteral("NativeLogon=1"), QStringLiteral("NativeLogin=1"), QStringLiteral("DoLogon=1"),
                QStringLiteral("SkipPrompt=1")}));

    TForm1 form({QStringLiteral("/IniFile"), iniPath}, folder.path());
    form.show();
    Ui::TForm1& ui = form.controls();
    if (!QTest::qWaitFor([&] { return ui.Grid->isEnabled(); }, 20000))
        return fail("the window did not log on");
    form.Restart1Click();
    (void)QTest::qWaitFor(
        [&] {
            form.ShowServerState();
            return ui.SrvPanel->Caption() == QStringLiteral("Server is Running");
        },
        10000);
    // The start-up screen has gone; some seconds have passed since the last re-read.
    (void)QTest::qWaitFor(
        [&] { return QApplication::topLevelWidgets().size() <= 2 && form.refreshCycle().ticks() >= 4; }, 10000);
    form.refreshCycle().stop();

    form.GridData()->setRecNo(2);
    if (!save(form, QStringLiteral("main-window-alert.png")))
        return fail("cannot write main-window-alert.png");

    for (int i = 0; i < ui.TabControl1->count(); ++i) {
        if (ui.TabControl1->tabText(i) == QStringLiteral("Servers"))
            ui.TabControl1->setCurrentIndex(i);
    }
    form.GridData()->setRecNo(4);
    if (!save(form, QStringLiteral("main-window-role.png")))
        return fail("cannot write main-window-role.png");

    // The "Alert" tab with a device acknowledged and one in a maintenance window, and the
    // maintenance dialog of that device.
    {
        for (int i = 0; i < ui.TabControl1->count(); ++i) {
            if (ui.TabControl1->tabText(i) == QStringLiteral("Alert"))
                ui.TabControl1->setCurrentIndex(i);
        }
        DbQuery& list = *form.GridData();
        QList<qint64> down;
        QStringList names;
        for (list.first(); !list.eof(); list.next()) {
            if (IsDown(list.asFloat(QStringLiteral("LastPing")), list.asFloat(QStringLiteral("PingedAt")),
                    list.asInteger(QStringLiteral("PingInterval")))) {
                down << list.asInteger(QStringLiteral("AutoInc"));
                names << QStringLiteral("%1 (%2)").arg(
                    list.asString(QStringLiteral("DeviceName")), list.asString(QStringLiteral("IPAddress")));
            }
        }
        if (down.size() < 2)
            return fail("the demonstration has fewer than two devices down");
        DbConnection& db = *form.ADOConnection1();
        Acknowledgements::acknowledge(db, down[0], QStringLiteral("alice"),
            QStringLiteral("PSU replaced, back by 15:00"), Clock::now());
        MaintenanceWindow weekly;
        weekly.device = down[1];
        weekly.kind = MaintenanceWindow::Kind::Weekly;
        weekly.days = MaintenanceWindow::AllDays;
        // Two hours before the hour of the shot until two hours after it, every day.
        const int hour = Clock::now().toLocalTime().time().hour();
        weekly.startMinute = (hour + 22) % 24 * 60;
        weekly.endMinute = (hour + 2) % 24 * 60;
        weekly.zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        weekly.comment = QStringLiteral("firmware roll-out");
        weekly.createdBy = QStringLiteral("bob");
        MaintenanceWindows::add(db, weekly);
        MaintenanceWindow once;
        once.device = down[1];
        once.from = Clock::now().addDays(7).toUTC();
        once.to = Clock::now().addDays(7).addSecs(4 * 3600).toUTC();
        once.comment = QStringLiteral("rack move");
        once.createdBy = QStringLiteral("bob");
        MaintenanceWindows::add(db, once);
        form.deviceList().RefreshList();
        ui.Grid->setColumnWidth(1, 460);
        form.GridData()->setRecNo(1);
        if (!save(form, QStringLiteral("main-window-acknowledged.png")))
            return fail("cannot write main-window-acknowledged.png");
        TMaintenanceDlg maintenance(db, down[1], QString(), names[1], &form);
        maintenance.show();
        if (!save(maintenance, QStringLiteral("maintenance-dialog.png")))
            return fail("cannot write maintenance-dialog.png");
        maintenance.close();
    }

    // The import preview of a file with an update, new devices and a refused line.
    {
        QFile csv(folder.filePath(QStringLiteral("devices.csv")));
        csv.open(QIODevice::WriteOnly);
        csv.write("IPAddress,DeviceName,SiteName,Role,PingInterval,AcceptSlow\r\n"
                  "127.0.2.1,Core router,Server room,Servers,60,0\r\n"
                  "10.20.0.11,Printer 2nd floor,Office,Printers,120,1\r\n"
                  "10.20.0.12,Printer 3rd floor,Office,Printers,120,abc\r\n"
                  "nas.example.org,Backup store,Basement,Servers,300,1\r\n");
    }
    TImportDlg import(
        *form.ADOConnection1(), folder.filePath(QStringLiteral("devices.csv")),
        [] { return QStringLiteral("demo"); }, &form);
    import.controls().UpdateCheck->setChecked(true);
    import.show();
    if (!save(import, QStringLiteral("import-devices.png")))
        return fail("cannot write import-devices.png");
    import.close();

    form.Close1Click();
    (void)QTest::qWaitFor([] { return !ControlChannel::serverRunning(); }, 10000);
    std::printf("%s\n%s\n%s\n", qPrintable(out.filePath(QStringLiteral("main-window-alert.png"))),
        qPrintable(out.filePath(QStringLiteral("main-window-role.png"))),
        qPrintable(out.filePath(QStringLiteral("import-devices.png"))));
    return 0;
}
