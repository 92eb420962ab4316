// The Maintenance dialog of a device, driven by its controls on a real SQLite inventory: a weekly
// window is stored as the controls give it, a one-off one that ends before it begins is refused
// with a word why, and Remove takes the chosen window away.
#include "client/TMaintenanceDlg.h"

#include "inventory/MaintenanceWindows.h"
#include "tests/support/Devices.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/TempInventory.h"
#include "ui_TMaintenanceDlg.h"

#include <QCheckBox>
#include <QDateTimeEdit>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTimeEdit>

#include <gtest/gtest.h>

namespace
{

// Finds a control by its object name; a missing one is recorded as a failure tagged with that
// name, and null is returned.
template <class T> T* control(QWidget& dialog, const char* name)
{
    T* widget = dialog.findChild<T*>(QString::fromLatin1(name));
    EXPECT_NE(widget, nullptr) << name;
    return widget;
}

TEST(MaintenanceDlgTest, AddsWeeklyWindowsRefusesAnEndBeforeTheStartAndRemoves)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    const int device = Devices::insert(db, {QStringLiteral("10.0.0.1")});
    // The recorder collects the texts of the message boxes shown while it lives, so the refusal
    // below can be checked without a click.
    MessageBoxRecorder boxes;
    TMaintenanceDlg dialog(db, device, QString(), QStringLiteral("switch (10.0.0.1)"));

    control<QRadioButton>(dialog, "WeeklyRadio")->setChecked(true);
    control<QCheckBox>(dialog, "Day1")->setChecked(true);
    control<QCheckBox>(dialog, "Day7")->setChecked(true);
    control<QTimeEdit>(dialog, "StartTimeEdit")->setTime(QTime(22, 30));
    // An end of 06:00 after a start of 22:30 makes a weekly window run past midnight, and it is
    // stored as given.
    control<QTimeEdit>(dialog, "EndTimeEdit")->setTime(QTime(6, 0));
    control<QLineEdit>(dialog, "CommentEdit")->setText(QStringLiteral("firmware"));
    control<QPushButton>(dialog, "AddButton")->click();

    control<QRadioButton>(dialog, "OnceRadio")->setChecked(true);
    auto* from = control<QDateTimeEdit>(dialog, "FromEdit");
    // One minute before the start, so this one-off window ends before it begins.
    control<QDateTimeEdit>(dialog, "ToEdit")->setDateTime(from->dateTime().addSecs(-60));
    control<QPushButton>(dialog, "AddButton")->click();
    EXPECT_EQ(boxes.texts(), QStringList {QStringLiteral("The window must end after it begins.")});

    // Only the weekly window is stored; the refused one left nothing behind.
    const QList<MaintenanceWindow> windows = MaintenanceWindows::read(db);
    ASSERT_EQ(windows.size(), 1);
    EXPECT_EQ(windows[0].device, device);
    EXPECT_EQ(windows[0].kind, MaintenanceWindow::Kind::Weekly);
    // Day1 and Day7 become bits 0 and 6: 0x01 + 0x40 = 0x41, listed as "Mon,Sun".
    EXPECT_EQ(windows[0].days, 0x41);
    // Times are kept as minutes since midnight: 22:30 gives 22 * 60 + 30 = 1350.
    EXPECT_EQ(windows[0].startMinute, 22 * 60 + 30);
    EXPECT_EQ(windows[0].endMinute, 6 * 60);
    EXPECT_EQ(windows[0].zone, QString::fromUtf8(QTimeZone::systemTimeZoneId()));
    EXPECT_EQ(windows[0].comment, QStringLiteral("firmware"));
    auto* list = control<QListWidget>(dialog, "WindowList");
    ASSERT_EQ(list->count(), 1);
    EXPECT_TRUE(list->item(0)->text().startsWith(QStringLiteral("weekly Mon,Sun 22:30–06:00")))
        << list->item(0)->text().toStdString();

    // Remove acts on the current row, so the window is chosen first.
    list->setCurrentRow(0);
    control<QPushButton>(dialog, "RemoveButton")->click();
    EXPECT_TRUE(MaintenanceWindows::read(db).isEmpty());
    EXPECT_EQ(list->count(), 0);
    EXPECT_TRUE(dialog.changed());
}

} // namespace
