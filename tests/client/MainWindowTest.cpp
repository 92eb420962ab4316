// The device list of the main window on a real inventory: tabs, queries, colours, sort, search,
// the periodic re-read and its recovery, and the settings it keeps.
#include "tests/client/MainWindowFixture.h"

#include "framework/db/DbTableModel.h"
#include "framework/db/TQorPanel.h"
#include "inventory/LastPingState.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "tests/support/HistoryRows.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Screenshot.h"
#include "tests/support/WidgetDriving.h"

#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QScrollBar>
#include <QWheelEvent>

using ClientDevices::at;
using Devices::Device;

namespace
{

Device named(const QString& ip, const QString& name, const QVariant& role, int interval = 60,
    const QVariant& lastPing = {}, const QVariant& pingedAt = {},
    const QString& site = QStringLiteral("Hall"))
{
    return {.address = ip,
        .pingInterval = interval,
        .nextPing = ClientDevices::dayAhead(),
        .lastPing = lastPing,
        .name = name,
        .site = site,
        .role = role,
        .pingedAt = pingedAt};
}

class MainWindowTest : public MainWindowFixture, public ::testing::Test
{
protected:
    void SetUp() override { prepare(DbEngine::SQLite); }
    void TearDown() override { Close(); }
};

class MainWindowEngineTest : public MainWindowFixture, public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
        prepare(GetParam());
    }
    void TearDown() override { Close(); }
};

INSTANTIATE_TEST_SUITE_P(
    Engines, MainWindowEngineTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

TEST_P(MainWindowEngineTest, TabsFollowTheRolesAndListTheirDevices)
{
    add(named(QStringLiteral("10.0.0.1"), QStringLiteral("web"), QStringLiteral("Servers")));
    add(named(QStringLiteral("10.0.0.2"), QStringLiteral("loose"), QVariant()));
    add(named(QStringLiteral("10.0.0.3"), QStringLiteral("blank"), QStringLiteral("")));
    add(named(QStringLiteral("10.0.0.4"), QStringLiteral("rack"), QStringLiteral("O'Brien's rack")));
    Open();

    QStringList roles = tabs().mid(1);
    EXPECT_EQ(tabs().value(0), QStringLiteral("Alert"));
    EXPECT_EQ(ui().TabControl1->currentIndex(), 0);
    std::sort(roles.begin(), roles.end());
    // No role and the empty role are one: "Other".
    EXPECT_EQ(roles,
        (QStringList {QStringLiteral("O'Brien's rack"), QStringLiteral("Other"), QStringLiteral("Servers")}));

    // The first role tab (in the database's order) also lists the devices without a role, whatever
    // its caption; a later one only when it is "Other".
    ui().TabControl1->setCurrentIndex(1);
    EXPECT_TRUE(listed().contains(QStringLiteral("loose")));
    EXPECT_TRUE(listed().contains(QStringLiteral("blank")));
    for (int tab = 2; tab < ui().TabControl1->count(); ++tab) {
        ui().TabControl1->setCurrentIndex(tab);
        const bool other = ui().TabControl1->tabText(tab) == QStringLiteral("Other");
        EXPECT_EQ(listed().contains(QStringLiteral("loose")), other) << tab;
        EXPECT_EQ(listed().contains(QStringLiteral("blank")), other) << tab;
    }

    // "Other" lists both kinds of device without a role, and a re-read stays on it.
    chooseTab(QStringLiteral("Other"));
    EXPECT_EQ(listed(), (QStringList {QStringLiteral("loose"), QStringLiteral("blank")}));
    form->deviceList().RefreshList();
    EXPECT_EQ(ui().TabControl1->tabText(ui().TabControl1->currentIndex()), QStringLiteral("Other"));
    EXPECT_EQ(listed(), (QStringList {QStringLiteral("loose"), QStringLiteral("blank")}));

    // A quote in a role is a role like any other.
    chooseTab(QStringLiteral("O'Brien's rack"));
    EXPECT_EQ(listed(), QStringList {QStringLiteral("rack")});

    // Renaming a role keeps the tabs; one role more rebuilds them and opens "Alert".
    chooseTab(QStringLiteral("Servers"));
    db().execute(QStringLiteral("update AssetList set Role = 'Hosts' where Role = 'Servers'"));
    form->deviceList().RebuildTabs();
    EXPECT_TRUE(tabs().contains(QStringLiteral("Servers")));
    add(named(QStringLiteral("10.0.0.5"), QStringLiteral("cam"), QStringLiteral("Cameras")));
    form->deviceList().RefreshList();
    EXPECT_TRUE(tabs().contains(QStringLiteral("Hosts")));
    EXPECT_TRUE(tabs().contains(QStringLiteral("Cameras")));
    EXPECT_EQ(tabs().size(), 5);
    // The remembered tab is gone: the window is on "Alert", with its list.
    EXPECT_EQ(ui().TabControl1->currentIndex(), 0);
    EXPECT_TRUE(form->GridData()->sql().contains(QStringLiteral("PingInterval > 0")));
}

// The last round-trip time of each device, as the history holds it, in a column of its own; a
// device that never answered has none.
TEST_P(MainWindowEngineTest, RoundTripColumnShowsTheLastAnswersTime)
{
    const int lan = add(named(QStringLiteral("10.0.0.1"), QStringLiteral("lan"), QStringLiteral("R")));
    const int far = add(named(QStringLiteral("10.0.0.2"), QStringLiteral("far"), QStringLiteral("R")));
    add(named(QStringLiteral("10.0.0.3"), QStringLiteral("silent"), QStringLiteral("R")));
    // The last answer of the latest hour with one: an hour without any since does not hide it.
    db().execute(
        HistoryRows::inserting(db(),
            QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent, Answered, LastMs) values "
                           "(?, 490000, 1, 1, 7.0), (?, 490001, 1, 1, 0.042), (?, 490002, 1, 0, null), "
                           "(?, 490001, 1, 1, 123.0)")),
        {lan, lan, lan, far});
    Open();
    chooseTab(QStringLiteral("R"));
    ASSERT_EQ(
        listed(), (QStringList {QStringLiteral("lan"), QStringLiteral("far"), QStringLiteral("silent")}));
    constexpr int RoundTrip = 6;
    EXPECT_FALSE(ui().Grid->isColumnHidden(RoundTrip));
    const DbTableModel* model = ui().Grid->tableModel();
    EXPECT_EQ(model->headerData(RoundTrip, Qt::Horizontal).toString(), QStringLiteral("Round trip"));
    EXPECT_EQ(model->text(0, RoundTrip), QStringLiteral("0.042 ms"));
    EXPECT_EQ(model->text(1, RoundTrip), QStringLiteral("123 ms"));
    EXPECT_EQ(model->text(2, RoundTrip), QString());
    form->resize(1000, form->height());
    saveScreenshot(form.get(), QStringLiteral("main-window-round-trip.png"));
}

class MainWindowEarlierInventoryTest : public MainWindowFixture, public ::testing::Test
{
protected:
    void SetUp() override { prepare(DbEngine::SQLite, TempInventory::Contents::EarlierTables); }
    void TearDown() override { Close(); }
};

// An inventory of an installation made before the history lists as it always did, without the
// round-trip column.
TEST_F(MainWindowEarlierInventoryTest, ListsWithoutTheRoundTripColumn)
{
    add(named(QStringLiteral("10.0.0.1"), QStringLiteral("web"), QStringLiteral("Servers")));
    Open();
    chooseTab(QStringLiteral("Servers"));
    EXPECT_EQ(listed(), QStringList {QStringLiteral("web")});
    EXPECT_TRUE(ui().Grid->isColumnHidden(6));
    EXPECT_FALSE(form->GridData()->sql().contains(QStringLiteral("PingHours")));
}

TEST_P(MainWindowEngineTest, AlertListsMonitoredDevicesWithoutAnAnswerToTheLastAttempt)
{
    add(named(QStringLiteral("10.0.0.1"), QStringLiteral("answered"), QStringLiteral("R"), 60, at(12, 0, 0),
        at(12, 0, 0)));
    add(named(QStringLiteral("10.0.0.2"), QStringLiteral("late"), QStringLiteral("R"), 60, at(11, 59, 0),
        at(12, 0, 0)));
    add(named(QStringLiteral("10.0.0.3"), QStringLiteral("never answered"), QStringLiteral("R"), 60,
        QVariant(), at(12, 0, 0)));
    add(named(QStringLiteral("10.0.0.4"), QStringLiteral("never pinged"), QStringLiteral("R"), 60));
    add(named(QStringLiteral("10.0.0.5"), QStringLiteral("unmonitored"), QStringLiteral("R"), 0, at(11, 0, 0),
        at(12, 0, 0)));
    Open();
    EXPECT_EQ(listed(),
        (QStringList {
            QStringLiteral("late"), QStringLiteral("never answered"), QStringLiteral("never pinged")}));
}

// The LastPing cell as drawn, by the age of the last answer (interval 60 s, attempt at 12:00:00).
TEST_F(MainWindowTest, LastPingCellColourFollowsTheAgeOfTheAnswer)
{
    const QColor white(255, 255, 255), yellow(255, 255, 0), red(255, 0, 0), grey(128, 128, 128);
    struct Case {
        const char* name;
        QVariant lastPing;
        QVariant pingedAt;
        int interval;
        QColor background;
        bool text;
    };
    const Case cases[] = {
        {"answered", at(12, 0, 0), at(12, 0, 0), 60, white, true},
        {"one minute", at(11, 59, 0), at(12, 0, 0), 60, yellow, true},
        {"ninety seconds", at(11, 58, 30), at(12, 0, 0), 60, yellow, true},
        {"exactly two intervals", at(11, 58, 0), at(12, 0, 0), 60, yellow, true},
        {"two and a half intervals", at(11, 57, 30), at(12, 0, 0), 60, red, true},
        {"never answered", QVariant(), at(12, 0, 0), 60, red, true},
        {"never pinged", QVariant(), QVariant(), 60, white, true},
        {"not monitored", at(11, 0, 0), at(12, 0, 0), 0, white, false},
    };
    int host = 1;
    for (const Case& c : cases)
        add(named(QStringLiteral("10.0.0.%1").arg(host++), QString::fromLatin1(c.name), QStringLiteral("All"),
            c.interval, c.lastPing, c.pingedAt));
    Open();
    chooseTab(QStringLiteral("All"));
    ASSERT_EQ(form->GridData()->recordCount(), int(std::size(cases)));

    const QRect cell(0, 0, 120, 20);
    const auto draw = [&](int row, int column, bool selected) {
        QImage image(cell.size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        painter.setBrush(selected ? QColor(0, 0, 200) : QColor(Qt::white));
        painter.setPen(selected ? QColor(Qt::white) : QColor(Qt::black));
        form->GridDrawColumnCell(painter, cell, row, column, selected);
        return image;
    };
    const auto hasText = [&](const QImage& image) {
        const QRgb background = image.pixel(cell.width() - 1, 0);
        for (int x = 0; x < cell.width(); ++x)
            for (int y = 0; y < cell.height(); ++y)
                if (image.pixel(x, y) != background)
                    return true;
        return false;
    };
    for (int row = 0; row < int(std::size(cases)); ++row) {
        const Case& c = cases[row];
        SCOPED_TRACE(c.name);
        const QImage lastPing = draw(row, 3, false);
        EXPECT_EQ(QColor(lastPing.pixel(cell.width() - 1, 0)), c.background);
        EXPECT_EQ(hasText(lastPing), c.text);
        EXPECT_EQ(hasText(draw(row, 5, false)), c.text); // PingInterval
        EXPECT_TRUE(hasText(draw(row, 0, false))); // the address always
        // The selected row is grey, except where the state colour takes over.
        const QImage selected = draw(row, 3, true);
        EXPECT_EQ(QColor(selected.pixel(cell.width() - 1, 0)), c.background == white ? grey : c.background);
    }
    // A time that never was says so: never answered, never pinged.
    const DbTableModel* model = ui().Grid->tableModel();
    EXPECT_EQ(model->text(5, 3), QStringLiteral("never"));
    EXPECT_EQ(model->text(5, 4), QStringLiteral("01.05.24 12:00:00"));
    EXPECT_EQ(model->text(6, 3), QStringLiteral("never"));
    EXPECT_EQ(model->text(6, 4), QStringLiteral("never"));
}

// A text wider than its column ends in "…": the last marks in the cell are the dots on the
// baseline, not a letter cut at the edge.
TEST_F(MainWindowTest, ATextTooWideForItsColumnEndsInAnEllipsis)
{
    add(named(
        QStringLiteral("10.0.0.1"), QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"), QStringLiteral("R")));
    Open();
    chooseTab(QStringLiteral("R"));
    const QRect cell(0, 0, 80, 24);
    QImage image(cell.size(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.setBrush(QColor(Qt::white));
        painter.setPen(QColor(Qt::black));
        painter.setFont(ui().Grid->font());
        form->GridDrawColumnCell(painter, cell, 0, 1, false);
    }
    const auto inked = [&](int x, int y) { return QColor(image.pixel(x, y)) != QColor(Qt::white); };
    int right = -1;
    for (int x = 0; x < cell.width(); ++x)
        for (int y = 0; y < cell.height(); ++y)
            if (inked(x, y))
                right = x;
    ASSERT_GT(right, cell.width() / 2);
    int top = cell.height(), bottom = -1;
    for (int x = right - 2; x <= right; ++x)
        for (int y = 0; y < cell.height(); ++y)
            if (inked(x, y)) {
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
    EXPECT_LT(bottom - top + 1, QFontMetrics(ui().Grid->font()).capHeight() / 2);
}

TEST_F(MainWindowTest, SortsByAddressNumericallyAndByAnswerNewestFirst)
{
    add(named(QStringLiteral("10.0.0.10"), QStringLiteral("ten"), QStringLiteral("R"), 60, at(10, 0, 0)));
    add(named(QStringLiteral("10.0.0.9"), QStringLiteral("nine"), QStringLiteral("R"), 60, at(9, 0, 0)));
    add(named(
        QStringLiteral("10.0.0.100"), QStringLiteral("hundred"), QStringLiteral("R"), 60, at(11, 0, 0)));
    // IPv6 after IPv4, host names last.
    add(named(QStringLiteral("anyhost"), QStringLiteral("name"), QStringLiteral("R")));
    add(named(QStringLiteral("2001:db8::2"), QStringLiteral("six-2"), QStringLiteral("R")));
    add(named(QStringLiteral("2001:db8::1"), QStringLiteral("six-1"), QStringLiteral("R")));
    Open();
    chooseTab(QStringLiteral("R"));
    EXPECT_EQ(listed(),
        (QStringList {QStringLiteral("nine"), QStringLiteral("ten"), QStringLiteral("hundred"),
            QStringLiteral("six-1"), QStringLiteral("six-2"), QStringLiteral("name")}));
    EXPECT_EQ(ui().SortCombo->count(), 6);
    ui().SortCombo->setCurrentIndex(3);
    form->SortComboCloseUp();
    EXPECT_EQ(listed().mid(0, 3),
        (QStringList {QStringLiteral("hundred"), QStringLiteral("ten"), QStringLiteral("nine")}));
    EXPECT_EQ(form->GridData()->recNo(), 1);
}

// Newest first, and a time that never was last, as the oldest, whatever the engine's nulls do.
TEST_P(MainWindowEngineTest, NeverSortsAsTheOldestTime)
{
    add(named(QStringLiteral("10.0.0.1"), QStringLiteral("never"), QStringLiteral("R")));
    add(named(QStringLiteral("10.0.0.2"), QStringLiteral("older"), QStringLiteral("R"), 60, at(9, 0, 0),
        at(9, 0, 0)));
    add(named(QStringLiteral("10.0.0.3"), QStringLiteral("newer"), QStringLiteral("R"), 60, at(10, 0, 0),
        at(10, 0, 0)));
    Open();
    chooseTab(QStringLiteral("R"));
    for (const int choice : {3, 4}) { // LastPing, PingedAt
        ui().SortCombo->setCurrentIndex(choice);
        form->SortComboCloseUp();
        EXPECT_EQ(listed(),
            (QStringList {QStringLiteral("newer"), QStringLiteral("older"), QStringLiteral("never")}))
            << choice;
    }
}

TEST_F(MainWindowTest, SearchGoesForwardFromTheCurrentRowWithoutWrapping)
{
    add(named(QStringLiteral("10.0.0.1"), QStringLiteral("printer"), QStringLiteral("R"), 60, {}, {},
        QStringLiteral("xabcx")));
    add(named(QStringLiteral("10.0.0.2"), QStringLiteral("router"), QStringLiteral("R")));
    add(named(QStringLiteral("10.0.0.3"), QStringLiteral("ABC switch"), QStringLiteral("R")));
    add(named(QStringLiteral("10.0.0.4"), QStringLiteral("fax"), QStringLiteral("R")));
    Open();
    chooseTab(QStringLiteral("R"));
    form->GridData()->last();

    type(form.get(), "FindEdit", QStringLiteral("abc"));
    QTest::keyClick(ui().FindEdit, Qt::Key_Return); // a changed text starts at the first row
    EXPECT_EQ(current(), QStringLiteral("printer"));
    click(form.get(), "FindButton"); // again: after the current row
    EXPECT_EQ(current(), QStringLiteral("ABC switch"));
    EXPECT_TRUE(boxes.texts().isEmpty());
    click(form.get(), "FindButton"); // no wrap-around
    EXPECT_EQ(current(), QStringLiteral("ABC switch"));
    EXPECT_EQ(boxes.texts(), QStringList {QStringLiteral("abc not found")});

    type(form.get(), "FindEdit", QStringLiteral("ROUT"));
    click(form.get(), "FindButton");
    EXPECT_EQ(current(), QStringLiteral("router"));

    boxes.clear();
    type(form.get(), "FindEdit", QString());
    click(form.get(), "FindButton");
    EXPECT_EQ(boxes.texts(), QStringList {QStringLiteral(" not found")});
    EXPECT_EQ(current(), QStringLiteral("router"));
    EXPECT_FALSE(form->refreshCycle().busy());
    EXPECT_FALSE(form->GridData()->controlsDisabled());
}

TEST_F(MainWindowTest, FailedSearchGivesBackBusyFlagAndGridUpdates)
{
    Open();
    form->GridData()->close();
    EXPECT_THROW(form->FindButtonClick(), DbError);
    EXPECT_FALSE(form->refreshCycle().busy());
    EXPECT_FALSE(form->GridData()->controlsDisabled());
}

TEST_F(MainWindowTest, ReReadEveryFifteenTicksKeepsTabAndDevice)
{
    add(named(QStringLiteral("10.0.0.1"), QStringLiteral("a"), QStringLiteral("R")));
    const int b = add(named(QStringLiteral("10.0.0.2"), QStringLiteral("b"), QStringLiteral("R")));
    add(named(QStringLiteral("10.0.0.3"), QStringLiteral("c"), QStringLiteral("R")));
    add(named(QStringLiteral("10.0.0.9"), QStringLiteral("other"), QStringLiteral("S")));
    Open();
    chooseTab(QStringLiteral("R"));
    form->GridData()->locate(QStringLiteral("AutoInc"), b);
    EXPECT_EQ(ui().Grid->currentIndex().row(), 1);
    add(named(QStringLiteral("10.0.0.0"), QStringLiteral("first"), QStringLiteral("R")));

    tick(15);
    EXPECT_EQ(form->refreshCycle().ticks(), 15);
    EXPECT_EQ(listed().size(), 3); // not yet
    tick(1);
    EXPECT_EQ(form->refreshCycle().ticks(), 1);
    EXPECT_EQ(listed(),
        (QStringList {
            QStringLiteral("first"), QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}));
    EXPECT_EQ(ui().TabControl1->tabText(ui().TabControl1->currentIndex()), QStringLiteral("R"));
    EXPECT_EQ(current(), QStringLiteral("b"));
    EXPECT_EQ(ui().Grid->currentIndex().row(), 2);

    // While an action runs the list stays as it is; the counter starts again all the same.
    form->refreshCycle().setBusy(true);
    add(named(QStringLiteral("10.0.0.4"), QStringLiteral("d"), QStringLiteral("R")));
    tick(44); // two re-reads skipped
    EXPECT_EQ(listed().size(), 4);
    EXPECT_EQ(form->refreshCycle().ticks(), 15);
    form->refreshCycle().setBusy(false);
    tick(1);
    EXPECT_EQ(listed().size(), 5);
    EXPECT_EQ(current(), QStringLiteral("b"));
}

// A long list scrolled away from its current row: the wheel scrolls without moving the row, and
// the re-read leaves the view, the current device and its selection as they were.
TEST_F(MainWindowTest, ReReadKeepsTheScrollPositionAndTheSelection)
{
    db().inTransaction(
        [&] {
            for (int i = 1; i <= 300; ++i)
                add(named(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256),
                    QStringLiteral("device %1").arg(i, 3, 10, QLatin1Char('0')), QStringLiteral("R")));
        },
        QStringLiteral("Adding devices"));
    Open();
    chooseTab(QStringLiteral("R"));
    TQorDbGrid* grid = ui().Grid;
    form->GridData()->setRecNo(10);
    const QPointF inside(50, 50);
    QWheelEvent wheel(inside, grid->viewport()->mapToGlobal(inside), QPoint(), QPoint(0, -120 * 20),
        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(grid->viewport(), &wheel);
    const int scrolled = grid->verticalScrollBar()->value();
    ASSERT_GT(scrolled, 10);
    EXPECT_EQ(current(), QStringLiteral("device 010"));

    tick(16);
    EXPECT_EQ(form->refreshCycle().ticks(), 1); // read again
    EXPECT_EQ(grid->verticalScrollBar()->value(), scrolled);
    EXPECT_EQ(current(), QStringLiteral("device 010"));
    EXPECT_EQ(grid->currentIndex().row(), 9);
    EXPECT_EQ(grid->selectionModel()->selectedRows().value(0).row(), 9);
}

TEST_F(MainWindowTest, CounterBarAlternatesAndTurnsRedAtFifteen)
{
    Open();
    TQorPanel* panel = ui().QorPanel1;
    const QColor lime(0, 255, 0), red(255, 0, 0);
    tick(1);
    QImage image = panel->grab().toImage();
    saveScreenshot(panel, QStringLiteral("counter-1.png"));
    EXPECT_EQ(QColor(image.pixel(10, 17)), lime);
    EXPECT_NE(QColor(image.pixel(50, 17)), lime);
    tick(1);
    image = panel->grab().toImage();
    EXPECT_NE(QColor(image.pixel(10, 17)), lime);
    EXPECT_EQ(QColor(image.pixel(50, 17)), lime);
    tick(13);
    image = panel->grab().toImage();
    EXPECT_EQ(QColor(image.pixel(10, 17)), red);
    EXPECT_EQ(QColor(image.pixel(50, 17)), red);
}

// The database goes away under a running window and comes back: one box, the counter and the
// rows stay, the re-read is tried every fifteen seconds and the list comes back by itself.
TEST_P(MainWindowEngineTest, ReReadRecoversWhenTheDatabaseComesBack)
{
    add(named(QStringLiteral("10.0.0.1"), QStringLiteral("a"), QStringLiteral("R")));
    Open();
    chooseTab(QStringLiteral("R"));
    db().execute(QStringLiteral("alter table AssetList rename to AssetListAway"));
    if (GetParam() == DbEngine::PostgreSQL)
        db().run(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                "where datname = current_database() and pid <> pg_backend_pid()"));

    tick(16);
    QCoreApplication::processEvents();
    EXPECT_TRUE(form->refreshCycle().readFailed());
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(listed(), QStringList {QStringLiteral("a")}); // the last rows stay
    tick(60); // four more attempts: no more boxes, the counter goes on
    QCoreApplication::processEvents();
    EXPECT_EQ(boxes.texts().size(), 1);
    EXPECT_EQ(form->refreshCycle().ticks(), 76);

    db().execute(QStringLiteral("alter table AssetListAway rename to AssetList"));
    add(named(QStringLiteral("10.0.0.2"), QStringLiteral("b"), QStringLiteral("R")));
    tick(14);
    EXPECT_TRUE(form->refreshCycle().readFailed());
    tick(1);
    EXPECT_FALSE(form->refreshCycle().readFailed());
    EXPECT_EQ(form->refreshCycle().ticks(), 1);
    EXPECT_EQ(listed(), (QStringList {QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(ui().TabControl1->tabText(ui().TabControl1->currentIndex()), QStringLiteral("R"));
    EXPECT_EQ(boxes.texts().size(), 1);
}

TEST_F(MainWindowTest, LogoffEmptiesTheWindowAndLogonRebuildsIt)
{
    add(named(QStringLiteral("10.0.0.1"), QStringLiteral("a"), QStringLiteral("R"), 60, {}, at(1, 0, 0)));
    Open();
    chooseTab(QStringLiteral("R"));
    form->DbAppIni1()->OnLogoff(form->DbAppIni1());
    EXPECT_FALSE(ui().Grid->isEnabled());
    EXPECT_FALSE(ui().Record1->isEnabled());
    // Nothing to search or sort: the list's controls go with the grid.
    for (QWidget* control : {static_cast<QWidget*>(ui().FindEdit), static_cast<QWidget*>(ui().FindButton),
             static_cast<QWidget*>(ui().SortCombo)})
        EXPECT_FALSE(control->isEnabled()) << control->objectName().toStdString();
    click(form.get(), "FindButton");
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(u'|').toStdString();
    EXPECT_EQ(ui().TabControl1->count(), 0);
    EXPECT_FALSE(form->GridData()->isOpen());
    EXPECT_EQ(form->refreshCycle().ticks(), 0);
    EXPECT_FALSE(form->refreshCycle().isActive());
    form->DbAppIni1()->OnLogon(form->DbAppIni1());
    EXPECT_TRUE(ui().Grid->isEnabled());
    EXPECT_TRUE(ui().FindEdit->isEnabled());
    EXPECT_TRUE(ui().FindButton->isEnabled());
    EXPECT_TRUE(ui().SortCombo->isEnabled());
    EXPECT_EQ(tabs(), (QStringList {QStringLiteral("Alert"), QStringLiteral("R")}));
    EXPECT_EQ(ui().TabControl1->currentIndex(), 0);
    EXPECT_EQ(listed(), QStringList {QStringLiteral("a")});
}

// The six columns of an inventory without latency history.
TEST_F(MainWindowEarlierInventoryTest, ColumnWidthsAndPlacementAreKeptInPreferences)
{
    Open();
    EXPECT_EQ(ui().Grid->columnWidth(0), 120);
    EXPECT_EQ(ui().Grid->columnWidth(2), 180);
    // The last column is not kept: it takes what the others leave, up to the grid's right edge.
    const QHeaderView* header = ui().Grid->horizontalHeader();
    EXPECT_EQ(header->sectionPosition(5) + header->sectionSize(5), ui().Grid->viewport()->width());
    ui().Grid->setColumnWidth(0, 133);
    ui().Grid->setColumnWidth(4, 99);
    ui().Grid->setColumnWidth(5, 250);
    form->move(40, 50);
    form->resize(700, 400);
    form->close(); // OnTerminate saves the placement, then the window goes and writes the widths
    form.reset();

    const IniStore ini(iniPath);
    const QString section = QStringLiteral("preferences");
    EXPECT_EQ(ini.readInteger(section, QStringLiteral("IPAddressWidth"), 0), 133);
    EXPECT_EQ(ini.readInteger(section, QStringLiteral("PingedAtWidth"), 0), 99);
    EXPECT_EQ(ini.readInteger(section, QStringLiteral("DeviceNameWidth"), 0), 150);
    EXPECT_FALSE(ini.valueExists(section, QStringLiteral("PingIntervalWidth")));
    EXPECT_EQ(ini.readInteger(section, QStringLiteral("Form1W"), 0), 700);
    EXPECT_EQ(ini.readInteger(section, QStringLiteral("Form1H"), 0), 400);

    Open();
    EXPECT_EQ(ui().Grid->columnWidth(0), 133);
    EXPECT_EQ(ui().Grid->columnWidth(4), 99);
    EXPECT_EQ(form->size(), QSize(700, 400));
}

// An inventory without devices says how to add one, and that one without an interval is not
// pinged, in place of an empty "Alert" list; the window carries the program's icon.
TEST_F(MainWindowTest, AnEmptyInventorySaysHowToAddDevices)
{
    Open();
    EXPECT_FALSE(form->windowIcon().isNull());
    EXPECT_EQ(tabs(), QStringList {QStringLiteral("Alert")});
    for (const QString& way : {QStringLiteral("Record > New"), QStringLiteral("vigilo-admin add"),
             QStringLiteral("Data > Import devices..."), QStringLiteral("no ping interval is not pinged")})
        EXPECT_TRUE(ui().Grid->emptyText().contains(way)) << ui().Grid->emptyText().toStdString();
    const auto inked = [&] {
        const QImage image = ui().Grid->viewport()->grab().toImage();
        const QRgb background = image.pixel(0, image.height() - 1);
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x)
                if (image.pixel(x, y) != background)
                    return true;
        return false;
    };
    EXPECT_TRUE(inked());
    QCoreApplication::processEvents(); // the tab bar's layout, for the picture
    saveScreenshot(form.get(), QStringLiteral("main-window-empty.png"));

    add(named(QStringLiteral("10.0.0.1"), QStringLiteral("a"), QStringLiteral("R")));
    tick(16);
    EXPECT_TRUE(ui().Grid->emptyText().isEmpty());
    chooseTab(QStringLiteral("R"));
    EXPECT_EQ(listed(), QStringList {QStringLiteral("a")});
    db().execute(QStringLiteral("delete from AssetList"));
    tick(15);
    EXPECT_FALSE(ui().Grid->emptyText().isEmpty());
    form->DbAppIni1()->OnLogoff(form->DbAppIni1());
    EXPECT_FALSE(inked()); // logged off: no list and nothing to add to
}

TEST(LastPingStateTest, NoAnswerEverIsLostOnlyAfterAnAttempt)
{
    EXPECT_EQ(lastPingState(0, 0, 60), TLastPingState::Normal);
    EXPECT_EQ(lastPingState(0, at(12, 0, 0), 60), TLastPingState::Lost);
    EXPECT_EQ(lastPingState(0, 0, -5), TLastPingState::Unmonitored);
}

} // namespace

// The SQLite file is deleted or replaced under a running window: the re-read says so instead of
// showing the old file's rows under a green counter, and reads the file at the path once it is
// there again.
TEST_F(MainWindowTest, ReReadNoticesTheInventoryFileDeletedOrReplaced)
{
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced" : "deleted");
        prepare(DbEngine::SQLite);
        add(named(QStringLiteral("10.0.0.1"), QStringLiteral("a"), QStringLiteral("R")));
        Open();
        chooseTab(QStringLiteral("R"));
        const QString file = inventory->sqliteFile();
        const QString other = file + QStringLiteral(".other");
        {
            TempInventory replacement(other);
            DbConnection& db = replacement.connection();
            Devices::insert(db, Devices::Device {QStringLiteral("10.0.0.9")});
            db.execute(QStringLiteral("update AssetList set DeviceName = 'z', Role = 'R'"));
        }
        for (const char* suffix : {"", "-wal", "-shm"})
            QFile::remove(file + QLatin1String(suffix));
        if (replaced) {
            ASSERT_TRUE(QFile::rename(other, file));
        }

        tick(16);
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->refreshCycle().readFailed());
        ASSERT_EQ(boxes.texts().size(), 1);
        EXPECT_TRUE(
            boxes.texts().first().contains(replaced ? QStringLiteral("replaced") : QStringLiteral("deleted")))
            << boxes.texts().first().toStdString();
        if (!replaced) {
            ASSERT_TRUE(QFile::rename(other, file));
        }
        tick(15);
        EXPECT_FALSE(form->refreshCycle().readFailed());
        EXPECT_EQ(listed(), QStringList {QStringLiteral("z")});
        Close();
        boxes.clear();
    }
}
