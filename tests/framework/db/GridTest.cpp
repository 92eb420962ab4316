/*
 * Tests the database grid and its table model against a SQLite inventory of 10,000 devices that
 * the fixture builds. The fixture fills AssetList with one recursive insert and prepares a select
 * in AutoInc order. Each test attaches that query to a DbTableModel or a TQorDbGrid before opening
 * it, so the model and grid must pick up an open that happens after they are attached. Model rows
 * count from zero and the query's record numbers count from one, so record n shows in row n - 1.
 * Two tests print timings for a person to read instead of asserting them.
 */
#include "framework/db/TQorDbGrid.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "framework/db/DbTableModel.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/TempInventory.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QScrollBar>
#include <QSet>
#include <QSignalSpy>
#include <QWheelEvent>

#include <gtest/gtest.h>

#include <iostream>

using namespace Qt::StringLiterals;

namespace
{

// The number of devices. The recursive insert runs i from 1 up to this value, and the rows are
// read in insertion order, so the row at index r holds device r + 1.
constexpr int Rows = 10000;

// The address of device i as the fixture writes it.
QString address(int i)
{
    // Mirrors the fixture's SQL, where / on integers also truncates. For device 10000 this gives
    // 10000 / 256 = 39 and 10000 % 256 = 16, so the address is 10.0.39.16.
    return QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256);
}

// An inventory of 10,000 devices, read by one query in key order.
class GridTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        inventory = std::make_unique<TempInventory>(DbEngine::SQLite);
        DbConnection& db = inventory->connection();
        // Inserts every device in one statement. Each row gets the same dates, user, ping interval
        // and LastPing, so only the address, IPValue and name vary with i.
        db.execute(QStringLiteral(
            "with recursive n(i) as (select 1 union all select i + 1 from n where i < %1) "
            "insert into AssetList (IPAddress, IPValue, DeviceName, CreatedDate, CreatedBy, ModifiedDate, "
            "ModifiedBy, PingInterval, LastPing) "
            "select '10.0.' || (i / 256) || '.' || (i % 256), i, 'Device ' || i, 45000, 'test', 45000, "
            "'test', "
            "120, 45306.5 from n")
                       .arg(Rows));
        // Gives the first device a SiteName containing a line feed, which the memo test draws.
        db.execute(
            u"update AssetList set SiteName = 'first line' || char(10) || 'second line' where AutoInc = 1"_s);
        query = std::make_unique<DbQuery>(&db);
        // The statement also names AssetList and its AutoInc key. The query is left closed, so
        // each test attaches its model or grid first.
        query->setStatement(
            {u"select AutoInc, IPAddress, DeviceName, SiteName, LastPing from AssetList order by AutoInc"_s,
                {}, {u"AssetList"_s, u"AutoInc"_s}});
    }

    // One wheel notch (or part of one) over the grid, as the mouse sends it.
    void wheel(TQorDbGrid& grid, int delta)
    {
        const QPointF pos(50, 50);
        // A vertical angle delta of -120 is one notch towards the end of the list, and positive
        // values scroll back. The event goes to the viewport because that is where a scroll area
        // receives wheel input.
        QWheelEvent event(pos, grid.viewport()->mapToGlobal(pos), QPoint(), QPoint(0, delta), Qt::NoButton,
            Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(grid.viewport(), &event);
    }

    // Declared before the query so that the query is destroyed first, while the connection it runs
    // on still exists.
    std::unique_ptr<TempInventory> inventory;
    std::unique_ptr<DbQuery> query;
};

TEST_F(GridTest, ModelReadsTheQueryRowsAndFollowsItsChanges)
{
    DbTableModel model;
    model.setQuery(query.get());
    // Field names match regardless of case, so ipaddress and LASTPING still reach IPAddress and
    // LastPing. An empty caption falls back to the field name, as the DeviceName header shows.
    model.setColumns({{u"ipaddress"_s, u"Address"_s}, {u"DeviceName"_s, {}}, {u"LastPing"_s, {}}});
    model.setFieldText(
        u"LASTPING"_s, [](const QVariant& value) -> QString { return u"at "_s + value.toString(); });
    // The model has no rows before the query opens. The open below must fill it without the model
    // being told again.
    EXPECT_EQ(model.rowCount(), 0);
    query->open();
    ASSERT_EQ(model.rowCount(), Rows);
    ASSERT_EQ(model.columnCount(), 3);
    EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), u"Address"_s);
    EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), u"DeviceName"_s);
    // Row Rows - 1 is the last device, number 10000, so its address is 10.0.39.16.
    EXPECT_EQ(model.data(model.index(Rows - 1, 0)).toString(), address(Rows));
    EXPECT_EQ(model.data(model.index(4999, 1)).toString(), u"Device 5000"_s);
    // The display role goes through the field text function, while the edit role keeps the raw
    // value.
    EXPECT_EQ(model.data(model.index(0, 2)).toString(), u"at 45306.5"_s);
    EXPECT_EQ(model.data(model.index(0, 2), Qt::EditRole).toDouble(), 45306.5);
    // The vertical header marks the query's current record, which is row 0 after the open.
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QString::fromUtf8("\u25B6"));

    // A row written through the query shows at once: the model reads the query, it holds no copy.
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    // Record 5000 is row 4999, so the marker moves there and row 0 loses it.
    query->setRecNo(5000);
    EXPECT_EQ(model.headerData(0, Qt::Vertical).toString(), QString());
    EXPECT_EQ(model.headerData(4999, Qt::Vertical).toString(), QString::fromUtf8("\u25B6"));
    query->edit();
    query->setValue(u"DeviceName"_s, u"renamed"_s);
    EXPECT_EQ(model.data(model.index(4999, 1)).toString(), u"renamed"_s); // the edit in progress
    query->post();
    EXPECT_GE(changed.count(), 1);
    EXPECT_EQ(model.data(model.index(4999, 1)).toString(), u"renamed"_s);

    // Deleting record 5000 moves every later row up by one, so row 4999 now holds device 5001.
    query->deleteRow();
    EXPECT_EQ(model.rowCount(), Rows - 1);
    EXPECT_EQ(model.data(model.index(4999, 1)).toString(), u"Device 5001"_s);
    // A closed query leaves the model empty, and an index beyond it gives an invalid variant.
    query->close();
    EXPECT_EQ(model.rowCount(), 0);
    EXPECT_EQ(model.data(model.index(0, 0)), QVariant());
}

// The wheel scrolls the rows as in every list of the desktop; the current record stays.
TEST_F(GridTest, TheWheelScrollsTheRowsAndLeavesTheCursor)
{
    TQorDbGrid grid;
    grid.resize(500, 300);
    grid.setDataSet(query.get());
    query->open();
    grid.show();
    query->setRecNo(3);

    // One notch down scrolls by a positive amount, and three more notches scroll further.
    wheel(grid, -120);
    const int scrolled = grid.verticalScrollBar()->value();
    EXPECT_GT(scrolled, 0);
    wheel(grid, -360);
    EXPECT_GT(grid.verticalScrollBar()->value(), scrolled);
    // Scrolling moves neither the record nor the grid's current row, which is record 3 minus one.
    EXPECT_EQ(query->recNo(), 3);
    EXPECT_EQ(grid.currentIndex().row(), 2);
    // Four notches up undo the 1 + 3 notches down and return to the top.
    wheel(grid, 480);
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
    EXPECT_EQ(query->recNo(), 3);

    // The position survives a re-read of the query when it is put back.
    wheel(grid, -1200);
    // Scrolls ten notches down, then re-opens the query. The position is taken before the open and
    // restored after it.
    const QPoint place = grid.scrollPosition();
    query->open();
    grid.setScrollPosition(place);
    EXPECT_EQ(grid.scrollPosition(), place);
    EXPECT_GT(place.y(), 0);
}

TEST_F(GridTest, TheGridsRowMovesTheCursorAndWidthsSurviveARead)
{
    TQorDbGrid grid;
    grid.resize(500, 300);
    // Each entry is field, caption and width, and the empty caption keeps the field name.
    grid.setColumns({{u"IPAddress"_s, {}, 120}, {u"DeviceName"_s, u"Device"_s, 150}, {u"SiteName"_s, {}, 0}});
    grid.setDataSet(query.get());
    query->open();
    grid.show();
    EXPECT_EQ(grid.columnWidth(0), 120);
    EXPECT_EQ(grid.columnWidth(1), 150);

    // Choosing row 10 in the grid moves the query to record 11.
    grid.setCurrentIndex(grid.tableModel()->index(10, 1));
    EXPECT_EQ(query->recNo(), 11);
    EXPECT_EQ(query->asString(u"DeviceName"_s), u"Device 11"_s);

    // A width the user set must survive the re-open, and so must the caption given to setColumns.
    grid.horizontalHeader()->resizeSection(1, 200); // the user drags the column
    query->open(); // the periodic re-read
    EXPECT_EQ(grid.columnWidth(0), 120);
    EXPECT_EQ(grid.columnWidth(1), 200);
    EXPECT_EQ(grid.tableModel()->headerData(1, Qt::Horizontal).toString(), u"Device"_s);

    // A query moved by the program takes the grid along, even far away.
    query->setRecNo(7777);
    // Record 7777 is row 7776, and the grid scrolls far enough that this row lies inside the
    // viewport.
    EXPECT_EQ(grid.currentIndex().row(), 7776);
    EXPECT_TRUE(grid.viewport()->rect().contains(grid.visualRect(grid.currentIndex())));
}

TEST_F(GridTest, OnlyTheRowsOnScreenAreDrawnAndTheProgramDrawsThem)
{
    TQorDbGrid grid;
    grid.resize(500, 300);
    grid.setDataSet(query.get());
    query->open();
    query->setRecNo(5000);
    grid.show();
    QSet<int> rows;
    int selectedCells = 0;
    // With default drawing off, only the handler draws. It records the row of each cell it is
    // asked to draw, found from the cell's centre.
    grid.DefaultDrawing = false;
    grid.OnDrawColumnCell = [&](TQorDbGrid*, QPainter&, const QRect& rect, int, const QString& field,
                                TQorDbGrid::TGridDrawState state) {
        rows.insert(grid.rowAt(rect.center().y()));
        EXPECT_FALSE(field.isEmpty());
        // Cells of the current record are drawn with the selected state, so at least one cell is
        // counted.
        selectedCells += state.selected ? 1 : 0;
    };
    QElapsedTimer clock;
    clock.start();
    // grab() forces one full paint, and the clock times it.
    grid.grab();
    std::cout << "[ figure ] one repaint of the grid at row 5000 of " << Rows << ": " << clock.elapsed()
              << " ms\n";
    EXPECT_GT(selectedCells, 0);
    // The visible rows must include row 4999 (record 5000), and every drawn row must lie between
    // the first and last visible row.
    const int first = grid.rowAt(0);
    const int last = grid.rowAt(grid.viewport()->height() - 1);
    EXPECT_LE(first, 4999);
    EXPECT_GE(last, 4999);
    ASSERT_FALSE(rows.isEmpty());
    for (int row : rows) {
        EXPECT_GE(row, first);
        EXPECT_LE(row, last);
    }
}

TEST_F(GridTest, MemoTextShowsItsLineBreaksOnlyWhenAskedTo)
{
    TQorDbGrid grid;
    grid.resize(500, 300);
    grid.setColumns({{u"SiteName"_s, {}, 200}});
    // Rows 40 pixels high leave room for the second line of device 1's site name.
    grid.verticalHeader()->setDefaultSectionSize(40);
    grid.setDataSet(query.get());
    query->open();
    grid.show();
    const QImage oneLine = grid.grab().toImage();
    grid.setShowMemoText(true);
    const QImage twoLines = grid.grab().toImage();
    // The two pictures differ only if showing memo text changes how the line break is drawn.
    EXPECT_NE(oneLine, twoLines);
}

// Figures for a person to read: opening 10,000 rows, and wheel steps each with a repaint.
TEST_F(GridTest, LargeResultFigures)
{
    TQorDbGrid grid;
    grid.resize(800, 600);
    grid.setDataSet(query.get());
    grid.show();
    QElapsedTimer clock;
    clock.start();
    // The clock covers the open and the first full paint together.
    query->open();
    grid.grab();
    const qint64 openMs = clock.elapsed();
    clock.restart();
    constexpr int Steps = 300;
    // Runs 300 single-notch steps, each followed by an immediate repaint instead of one paint at
    // the end.
    for (int i = 0; i < Steps; ++i) {
        wheel(grid, -120);
        grid.viewport()->repaint();
    }
    const qint64 wheelMs = clock.elapsed();
    clock.restart();
    query->setRecNo(9000);
    grid.viewport()->repaint();
    const qint64 jumpMs = clock.elapsed();
    std::cout << "[ figure ] open and show " << Rows << " rows: " << openMs << " ms; " << Steps
              << " wheel steps with repaint: " << wheelMs << " ms (" << double(wheelMs) / Steps
              << " ms each); jump to row 9000: " << jumpMs << " ms\n";
    // Only the jump's result is asserted; the timings are printed.
    EXPECT_EQ(query->recNo(), 9000);
}

} // namespace
