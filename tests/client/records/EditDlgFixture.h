#pragma once

#include "client/records/TEditDlg.h"
#include "platform/machine/Clock.h"
#include "inventory/DayCount.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "tests/support/Devices.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempInventory.h"
#include "tests/support/WidgetDriving.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <memory>

// An edit dialog on an inventory of the test's own (SQLite, or PostgreSQL under with-postgres),
// a set clock, a user name for the stamps, and every message box recorded.
class EditDlgFixture : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ENGINE_AVAILABLE(engine());
        inventory = std::make_unique<TempInventory>(engine());
        Clock::setNow(T0);
    }
    void TearDown() override { Clock::reset(); }

    // The engine of a parameterised test; a plain fixture on it runs on SQLite.
    virtual DbEngine engine() const { return GetParam(); }
    DbConnection& db() { return inventory->connection(); }

    std::unique_ptr<TEditDlg> newDialog(DbConnection* connection = nullptr)
    {
        auto dialog = std::make_unique<TEditDlg>(connection ? connection : &db());
        dialog->CurrentUserName = [this] { return user; };
        return dialog;
    }
    // Shown and active, so that focus moves between its fields as a user's would.
    static void show(QWidget* dialog)
    {
        dialog->show();
        QApplication::setActiveWindow(dialog);
        ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    }
    // Pastes text into a field with Ctrl+V, past its key filter.
    static void paste(QWidget* window, const char* name, const QString& text)
    {
        auto* edit = child<QLineEdit>(window, name);
        edit->setFocus();
        edit->selectAll();
        QApplication::clipboard()->setText(text);
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    }

    // Every column of one AssetList row by lower-case name; empty when there is no such row.
    QVariantMap Row(int key, DbConnection* connection = nullptr)
    {
        DbQuery query(connection ? connection : &db());
        query.setSql(QStringLiteral("select * from AssetList where AutoInc = ") + QString::number(key));
        query.open();
        QVariantMap row;
        if (query.recordCount() == 0)
            return row;
        for (int i = 0; i < query.fieldCount(); ++i)
            row.insert(query.fieldName(i).toLower(), query.value(i));
        return row;
    }
    int count(const QString& table) { return Devices::count(db(), QStringLiteral("select count(*) from ") + table); }
    // A stored device as another client would have saved it.
    int insertDevice(const QString& name, int interval = 0)
    {
        return Devices::insert(db(),
            {.address = QStringLiteral("10.0.0.1"), .pingInterval = interval, .name = name,
                .createdBy = QStringLiteral("creator"), .createdDate = 45000});
    }

    const QDateTime T0 {QDate(2024, 3, 18), QTime(9, 41, 7, 650)};
    QString user = QStringLiteral("tester");
    std::unique_ptr<TempInventory> inventory;
    MessageBoxRecorder boxes;
};
