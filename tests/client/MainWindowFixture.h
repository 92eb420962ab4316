#pragma once

#include "client/AlertNotices.h"
#include "client/DeviceList.h"
#include "client/RefreshCycle.h"
#include "client/ServerSupervisor.h"
#include "client/TForm1.h"
#include "settings/IniStore.h"
#include "framework/db/TConnectionLink.h"
#include "framework/db/TDbAppIni.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "tests/client/Devices.h"
#include "tests/support/Devices.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TempInventory.h"

#include "ui_TForm1.h"

#include <QApplication>
#include <QDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

// One client run: a settings file that logs on at once to an inventory of the test's own, and the
// main window on it. After logon the window's timer is stopped: tests tick it by calling WMTimer.
class MainWindowFixture
{
protected:
    void prepare(DbEngine engine, TempInventory::Contents contents = TempInventory::Contents::Tables)
    {
        QApplication::setQuitOnLastWindowClosed(false);
        inventory = std::make_unique<TempInventory>(engine, contents);
        iniPath = QDir(inventory->folder()).filePath(QStringLiteral("vigilo.ini"));
        // Tests never reach the desktop of whoever runs them; the notices' own test turns them on.
        writeSettings(QStringLiteral("0"));
    }
    // The settings file: plain connection to the inventory, logon at once, notices on ("1") or off.
    void writeSettings(const QString& notices)
    {
        SettingsFile::write(iniPath,
            SettingsFile::section(QStringLiteral("Connection"),
                {QStringLiteral("RCT=1"), QStringLiteral("ConnectionString=") + inventory->connectionString(),
                    QStringLiteral("NativeLogon=1"), QStringLiteral("SkipPrompt=1"),
                    QStringLiteral("DoLogon=1")})
                + SettingsFile::section(
                    TForm1::PreferencesSection, {AlertNotices::PreferenceKey + u'=' + notices}));
    }

    // The window, logged on; programFolder: where it looks for the server (none by default).
    void Open(const QString& programFolder = QStringLiteral("/nonexistent"))
    {
        form = std::make_unique<TForm1>(QStringList {QStringLiteral("/IniFile"), iniPath}, programFolder);
        form->show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ui().Grid->isEnabled(); }, 20000))
            << boxes.texts().join(QLatin1Char('\n')).toStdString();
        form->refreshCycle().stop();
    }
    void Close()
    {
        if (form)
            form->close();
        form.reset();
    }

    Ui::TForm1& ui() { return form->controls(); }
    DbConnection& db() { return inventory->connection(); }
    int add(const Devices::Device& device) { return Devices::insert(db(), device); }
    void tick(int times)
    {
        for (int i = 0; i < times; ++i)
            form->WMTimer();
    }
    QStringList tabs()
    {
        QStringList captions;
        for (int i = 0; i < ui().TabControl1->count(); ++i)
            captions.append(ui().TabControl1->tabText(i));
        return captions;
    }
    void chooseTab(const QString& caption)
    {
        for (int i = 0; i < ui().TabControl1->count(); ++i) {
            if (ui().TabControl1->tabText(i) == caption)
                ui().TabControl1->setCurrentIndex(i); // fires TabControl1Change as a click does
        }
    }
    // The devices listed, by name, in order.
    QStringList listed()
    {
        QStringList names;
        DbQuery* list = form->GridData();
        const int at = list->recNo();
        for (list->first(); !list->eof(); list->next())
            names.append(list->asString(QStringLiteral("DeviceName")));
        list->setRecNo(at);
        return names;
    }
    QString current() { return form->GridData()->asString(QStringLiteral("DeviceName")); }

    std::unique_ptr<TempInventory> inventory;
    QString iniPath;
    MessageBoxRecorder boxes;
    std::unique_ptr<TForm1> form;
};
