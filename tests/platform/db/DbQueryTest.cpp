/*
 * Tests DbQuery, a cursor over a statement's result. It moves between rows, reads fields by name
 * without regard to case, and writes appends, edits and deletes back to the single table its
 * statement names. Each test gets a fresh TempInventory on its engine. appendDevice inserts
 * through a query, while column reads a table afresh through the connection, so the checks see
 * what reached the database apart from the rows the query holds. The tests cover both ends of the
 * cursor, empty results, when a result may be written, joining the caller's transaction, and
 * signals held back by disableControls.
 */
#include "platform/db/DbQuery.h"

#include "inventory/Inventory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "tests/support/TempInventory.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace
{

// Row operations and navigation on both engines, against the inventory tables.
class DbQueryTest : public testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
        inventory = std::make_unique<TempInventory>(GetParam());
    }

    DbConnection& connection() { return inventory->connection(); }

    // Appends a device through a result set, as the edit dialog does; answers its key.
    int appendDevice(const QString& name, const QVariant& role = QVariant())
    {
        // The new-device statement opens on an empty result, so append adds the only row. Once
        // post has run, the query holds the stored row with its generated AutoInc, which is
        // returned.
        DbQuery query(&connection());
        query.setStatement(Inventory::selectNewDevice());
        query.open();
        query.append();
        query.setValue(QStringLiteral("IPAddress"), QStringLiteral("10.0.0.1"));
        query.setValue(QStringLiteral("IPValue"), 167772161.0);
        query.setValue(QStringLiteral("DeviceName"), name);
        query.setValue(QStringLiteral("Role"), role);
        query.setValue(QStringLiteral("CreatedDate"), 45306.5);
        query.setValue(QStringLiteral("CreatedBy"), QStringLiteral("tester"));
        query.setValue(QStringLiteral("ModifiedDate"), 45306.5);
        query.setValue(QStringLiteral("ModifiedBy"), QStringLiteral("tester"));
        query.setValue(QStringLiteral("PingInterval"), 120);
        query.post();
        // AutoInc is never assigned here; it is read from the row after post.
        return query.asInteger(QStringLiteral("AutoInc"));
    }

    // One column of a table read afresh, ordered by key.
    QStringList column(const QString& field, const QString& table = QStringLiteral("AssetList"))
    {
        // The field and table names are pasted into the SQL text, so callers pass fixed names
        // only. NULL shows as "<null>" to tell it from empty text.
        DbRows read
            = connection().run(QStringLiteral("select %1 from %2 order by AutoInc").arg(field, table));
        QStringList values;
        while (read.next())
            values.append(read.isNull(0) ? QStringLiteral("<null>") : read.value(0).toString());
        return values;
    }

    void addNotes(int count)
    {
        for (int i = 1; i <= count; ++i) {
            // Note i gets MainID i and Name "note<i>". The locate checks on MainID and Name in
            // NavigatesTheRowsItRead rely on this.
            const SqlStatement insert = Inventory::insertNote(i, QStringLiteral("note%1").arg(i));
            connection().execute(insert.text, insert.values);
        }
    }

    std::unique_ptr<TempInventory> inventory;
};

TEST_P(DbQueryTest, NavigatesTheRowsItRead)
{
    addNotes(3);
    DbQuery query(&connection());
    query.setSql(QStringLiteral("select * from AddInfo order by AutoInc"));
    query.open();
    ASSERT_EQ(query.recordCount(), 3);
    // On the first of three rows bof is already true. eof only turns true after moving past the
    // last row.
    EXPECT_TRUE(query.bof());
    EXPECT_FALSE(query.eof());
    EXPECT_EQ(query.recNo(), 1);

    query.next();
    query.next();
    EXPECT_EQ(query.recNo(), 3);
    EXPECT_FALSE(query.eof());
    // A next past the last row sets eof but leaves the cursor on row 3, whose Name still reads
    // "note3".
    query.next();
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.asString(QStringLiteral("Name")), QStringLiteral("note3"));

    query.prior();
    EXPECT_EQ(query.recNo(), 2);
    EXPECT_FALSE(query.bof());
    query.first();
    EXPECT_TRUE(query.bof());
    // prior on the first row stays at recNo 1 with bof true.
    query.prior();
    EXPECT_TRUE(query.bof());
    EXPECT_EQ(query.recNo(), 1);
    // last alone sets eof, with no next past it.
    query.last();
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.recNo(), 3);

    query.setRecNo(2);
    EXPECT_EQ(query.asString(QStringLiteral("name")), QStringLiteral("note2"));
    // setRecNo outside 1..recordCount is ignored and the cursor stays on row 2.
    query.setRecNo(9);
    EXPECT_EQ(query.recNo(), 2);

    // Locate matches numbers by value whatever their width; a miss leaves the cursor.
    EXPECT_TRUE(query.locate(QStringLiteral("MAINID"), qint64(3)));
    EXPECT_EQ(query.recNo(), 3);
    EXPECT_FALSE(query.locate(QStringLiteral("MainID"), 99));
    EXPECT_EQ(query.recNo(), 3);
    EXPECT_TRUE(query.locate(QStringLiteral("Name"), QStringLiteral("note1")));
    EXPECT_EQ(query.recNo(), 1);
    // An empty QVariant finds a row whose Content is NULL.
    EXPECT_TRUE(query.locate(QStringLiteral("Content"), QVariant()));
}

TEST_P(DbQueryTest, EmptyResultStandsAtBothEnds)
{
    DbQuery query(&connection());
    query.setStatement(Inventory::selectNewDevice());
    query.open();
    // With no rows, recNo is 0 and both bof and eof hold. Fields still read as NULL, the column
    // count comes from the statement, and edit throws because there is no row to change.
    EXPECT_EQ(query.recordCount(), 0);
    EXPECT_TRUE(query.bof());
    EXPECT_TRUE(query.eof());
    EXPECT_EQ(query.recNo(), 0);
    query.next();
    EXPECT_TRUE(query.eof());
    EXPECT_TRUE(query.isNull(QStringLiteral("DeviceName")));
    EXPECT_EQ(query.fieldCount(), 17);
    EXPECT_THROW(query.edit(), DbError);
}

TEST_P(DbQueryTest, FieldsByNameWithoutRegardToCase)
{
    const int key = appendDevice(QStringLiteral("alpha"));
    DbQuery query(&connection());
    query.setStatement(Inventory::selectDevice(key));
    query.open();
    ASSERT_EQ(query.recordCount(), 1);

    EXPECT_EQ(query.fieldName(0).toLower(), QStringLiteral("autoinc"));
    EXPECT_EQ(query.asString(QStringLiteral("ipaddress")), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(query.asString(QStringLiteral("IpAddress")), QStringLiteral("10.0.0.1"));
    EXPECT_EQ(query.asInteger(QStringLiteral("AUTOINC")), key);
    EXPECT_EQ(query.asInteger(QStringLiteral("pinginterval")), 120);
    EXPECT_DOUBLE_EQ(query.asFloat(QStringLiteral("IPValue")), 167772161.0);
    // A float column holding a whole number reads as text without decimals.
    EXPECT_EQ(query.asString(QStringLiteral("IPValue")), QStringLiteral("167772161"));

    // NULL reads as empty text and 0.
    EXPECT_TRUE(query.isNull(QStringLiteral("lastping")));
    EXPECT_EQ(query.asString(QStringLiteral("LastPing")), QString());
    // A NULL text column read as an integer gives 0, just as the NULL float columns give 0.0.
    EXPECT_EQ(query.asInteger(QStringLiteral("SiteName")), 0);
    EXPECT_EQ(query.asFloat(QStringLiteral("NextPing")), 0.0);

    // The client finds date-time columns by their floating-point type.
    for (const char* name : {"IPValue", "CreatedDate", "ModifiedDate", "NextPing", "PingedAt", "LastPing"})
        EXPECT_EQ(query.fieldType(QString::fromLatin1(name)), QMetaType::Double) << name;
    EXPECT_EQ(query.fieldType(QStringLiteral("PingInterval")), QMetaType::Int);
    EXPECT_EQ(query.fieldType(QStringLiteral("DeviceName")), QMetaType::QString);

    // An unknown field name throws rather than answering NULL.
    EXPECT_THROW(query.value(QStringLiteral("NoSuchField")), DbError);
}

TEST_P(DbQueryTest, AppendInsertsTheRowAndReadsBackItsKey)
{
    DbQuery query(&connection());
    QSignalSpy changed(&query, &DbQuery::dataChanged);
    query.setStatement(Inventory::selectNewDevice());
    query.open();
    query.append();
    query.setValue(QStringLiteral("IPAddress"), QStringLiteral("printer1"));
    query.setValue(QStringLiteral("DeviceName"), QStringLiteral("Printer"));
    query.setValue(QStringLiteral("CreatedDate"), 45306.4380208333);
    query.setValue(QStringLiteral("CreatedBy"), QStringLiteral("me"));
    query.setValue(QStringLiteral("ModifiedDate"), 45306.4380208333);
    query.setValue(QStringLiteral("ModifiedBy"), QStringLiteral("me"));
    // Clearing the spy drops the signals from setValue, so the count below covers post alone.
    changed.clear();
    query.post();

    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(query.state(), DbQuery::State::Browse);
    ASSERT_EQ(query.recordCount(), 1);
    const int key = query.asInteger(QStringLiteral("AutoInc"));
    // Once post has run, the query is back in Browse and holds the stored row with its new
    // positive key.
    EXPECT_GT(key, 0);
    // Columns left out take the table's defaults and come back with the row.
    EXPECT_EQ(query.asInteger(QStringLiteral("AcceptSlow")), 0);
    // IPValue was never assigned in this test, yet it comes back non-NULL from the stored row.
    EXPECT_FALSE(query.isNull(QStringLiteral("IPValue")));
    EXPECT_TRUE(query.isNull(QStringLiteral("NextPing")));

    EXPECT_EQ(column(QStringLiteral("AutoInc")), QStringList {QString::number(key)});
    EXPECT_EQ(column(QStringLiteral("DeviceName")), QStringList {QStringLiteral("Printer")});
    EXPECT_EQ(column(QStringLiteral("PingedAt")), QStringList {QStringLiteral("<null>")});

    const int second = appendDevice(QStringLiteral("second"));
    EXPECT_NE(second, key);
    // A second append gets another key, and ordering by AutoInc puts the first row first.
    EXPECT_EQ(
        column(QStringLiteral("AutoInc")), (QStringList {QString::number(key), QString::number(second)}));
}

TEST_P(DbQueryTest, PostOfAnEditWritesOnlyTheAssignedColumns)
{
    const int key = appendDevice(QStringLiteral("alpha"));
    DbQuery query(&connection());
    query.setStatement(Inventory::selectDevice(key));
    query.open();

    // Another program writes its own column between the read and the post.
    connection().execute(
        QStringLiteral("update AssetList set PingedAt = 45000.25 where AutoInc = ") + QString::number(key));

    query.edit();
    query.setValue(QStringLiteral("devicename"), QStringLiteral("renamed"));
    // Assigning an empty QVariant sets the column to NULL and counts as assigned.
    query.setValue(QStringLiteral("SiteName"), QVariant());
    EXPECT_EQ(query.asString(QStringLiteral("DeviceName")), QStringLiteral("renamed"));
    query.post();

    EXPECT_EQ(column(QStringLiteral("DeviceName")), QStringList {QStringLiteral("renamed")});
    // PingedAt survives because post wrote only DeviceName and SiteName. The query then shows
    // 45000.25, so post re-reads the row from the table.
    EXPECT_EQ(column(QStringLiteral("PingedAt")), QStringList {QStringLiteral("45000.25")});
    EXPECT_EQ(query.asString(QStringLiteral("DeviceName")), QStringLiteral("renamed"));
    EXPECT_DOUBLE_EQ(query.asFloat(QStringLiteral("PingedAt")), 45000.25);
}

TEST_P(DbQueryTest, PostOfAVanishedRowFailsAndKeepsTheEdit)
{
    const int key = appendDevice(QStringLiteral("alpha"));
    DbQuery query(&connection());
    query.setStatement(Inventory::selectDevice(key));
    query.open();
    query.edit();
    query.setValue(QStringLiteral("DeviceName"), QStringLiteral("renamed"));
    connection().execute(QStringLiteral("delete from AssetList"));

    // The row was deleted after edit began, so the update finds nothing and post throws. The query
    // stays in Edit so the assigned values are not lost.
    EXPECT_THROW(query.post(), DbError);
    EXPECT_EQ(query.state(), DbQuery::State::Edit);
    EXPECT_TRUE(column(QStringLiteral("AutoInc")).isEmpty());
}

// Row writes inside a transaction of the caller's are part of it: a rollback of the outer work
// takes the insert, the update and the delete back.
TEST_P(DbQueryTest, RowWritesJoinTheCallersTransaction)
{
    const int kept = appendDevice(QStringLiteral("kept"));
    const int renamed = appendDevice(QStringLiteral("named"));
    EXPECT_THROW(connection().inTransaction(
                     [&] {
                         appendDevice(QStringLiteral("added"));
                         DbQuery query(&connection());
                         query.setStatement(Inventory::selectDevice(renamed));
                         query.open();
                         query.edit();
                         query.setValue(QStringLiteral("DeviceName"), QStringLiteral("renamed"));
                         query.post();
                         // The same query is pointed at another row by setting a new statement and
                         // opening it again.
                         query.setStatement(Inventory::selectDevice(kept));
                         query.open();
                         query.deleteRow();
                         // column reads through the same connection, so it sees the uncommitted
                         // writes of the open transaction.
                         EXPECT_EQ(column(QStringLiteral("DeviceName")),
                             (QStringList {QStringLiteral("renamed"), QStringLiteral("added")}));
                         throw DbError(QStringLiteral("after the writes"));
                     },
                     QStringLiteral("the devices")),
        DbError);
    // After the rollback the table is as before: the insert, rename and delete are all undone.
    EXPECT_EQ(column(QStringLiteral("DeviceName")),
        (QStringList {QStringLiteral("kept"), QStringLiteral("named")}));
}

TEST_P(DbQueryTest, DeleteRowRemovesTheRowAndMovesToItsNeighbour)
{
    const int a = appendDevice(QStringLiteral("a"));
    const int b = appendDevice(QStringLiteral("b"));
    const int c = appendDevice(QStringLiteral("c"));
    DbQuery query(&connection());
    query.setStatement(Inventory::selectAlertList(QStringLiteral("AutoInc")));
    query.open();
    ASSERT_EQ(query.recordCount(), 3);

    // Deleting row 2 (b) moves the cursor to the row after it, c. Deleting c, now last, moves back
    // to a. Deleting the only row leaves an empty result at eof, where a further delete throws.
    query.setRecNo(2);
    query.deleteRow();
    EXPECT_EQ(query.recordCount(), 2);
    EXPECT_EQ(query.asInteger(QStringLiteral("AutoInc")), c);
    query.deleteRow();
    EXPECT_EQ(query.asInteger(QStringLiteral("AutoInc")), a);
    EXPECT_EQ(column(QStringLiteral("AutoInc")), QStringList {QString::number(a)});
    query.deleteRow();
    EXPECT_EQ(query.recordCount(), 0);
    EXPECT_TRUE(query.eof());
    EXPECT_THROW(query.deleteRow(), DbError);
    Q_UNUSED(b);
}

TEST_P(DbQueryTest, CancelDropsTheAppendedRow)
{
    const int key = appendDevice(QStringLiteral("alpha"));
    DbQuery query(&connection());
    query.setStatement(Inventory::selectDevice(key));
    query.open();
    query.append();
    query.setValue(QStringLiteral("DeviceName"), QStringLiteral("never"));
    // The appended row is not yet counted, so recNo reads 0. cancel drops it and returns to row 1
    // without touching the table.
    EXPECT_EQ(query.recNo(), 0);
    query.cancel();
    EXPECT_EQ(query.recNo(), 1);
    EXPECT_EQ(query.asString(QStringLiteral("DeviceName")), QStringLiteral("alpha"));
    EXPECT_EQ(column(QStringLiteral("DeviceName")), QStringList {QStringLiteral("alpha")});
}

// Rows are written where the statement says, never where its text seems to point.
TEST_P(DbQueryTest, OnlyStatementsThatNameTheirTableAreWritable)
{
    const int key = appendDevice(QStringLiteral("alpha"));
    addNotes(1);
    DbQuery query(&connection());
    // Each write must throw a DbError whose message says read-only and quotes the query's SQL.
    const auto expectReadOnly = [&query](const std::function<void()>& write) {
        try {
            write();
            ADD_FAILURE() << "the write did not throw: " << query.sql().toStdString();
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("read-only"))) << e.what();
            EXPECT_TRUE(e.message().contains(query.sql())) << e.what();
        }
    };

    // A bare text of one table with its key, and statements of several tables or none.
    for (const SqlStatement& statement : {SqlStatement {QStringLiteral("select * from AssetList"), {}},
             Inventory::selectReport(QStringLiteral("note1")), Inventory::selectRoles()}) {
        query.setStatement(statement);
        query.open();
        ASSERT_EQ(query.recordCount(), 1) << statement.text.toStdString();
        expectReadOnly([&] { query.edit(); });
        expectReadOnly([&] { query.append(); });
        expectReadOnly([&] { query.deleteRow(); });
        EXPECT_EQ(query.state(), DbQuery::State::Browse);
    }

    // The target's key must be in the result.
    query.setStatement({QStringLiteral("select DeviceName from AssetList"), {},
        {QStringLiteral("AssetList"), QStringLiteral("AutoInc")}});
    query.open();
    EXPECT_THROW(query.edit(), DbError);

    // A result of two tables writes to the one its statement names.
    query.setStatement({QStringLiteral("select AddInfo.AutoInc, AddInfo.Content, AssetList.DeviceName "
                                       "from AddInfo, AssetList where AssetList.AutoInc = ")
            + QString::number(key),
        {}, {QStringLiteral("AddInfo"), QStringLiteral("AutoInc")}});
    query.open();
    query.edit();
    query.setValue(QStringLiteral("Content"), QStringLiteral("written"));
    query.post();
    EXPECT_EQ(column(QStringLiteral("Content"), QStringLiteral("AddInfo")),
        QStringList {QStringLiteral("written")});
    EXPECT_EQ(query.asString(QStringLiteral("DeviceName")), QStringLiteral("alpha"));

    query.setStatement(Inventory::selectDevice(key));
    query.open();
    // setValue outside Edit or Append throws. In Edit, the key column cannot be assigned either.
    EXPECT_THROW(query.setValue(QStringLiteral("DeviceName"), QStringLiteral("x")), DbError);
    query.edit();
    EXPECT_THROW(query.setValue(QStringLiteral("AutoInc"), 5), DbError);
}

TEST_P(DbQueryTest, DisabledControlsHearOfChangesOnceWhenEnabled)
{
    addNotes(3);
    DbQuery query(&connection());
    query.setStatement({QStringLiteral("select * from AddInfo order by AutoInc"), {},
        {QStringLiteral("AddInfo"), QStringLiteral("AutoInc")}});
    query.open();
    QSignalSpy data(&query, &DbQuery::dataChanged);
    QSignalSpy current(&query, &DbQuery::currentChanged);

    // disableControls nests, so two calls need two enableControls. Until the last one, neither
    // signal fires.
    query.disableControls();
    query.disableControls();
    query.next();
    query.edit();
    query.setValue(QStringLiteral("Content"), QStringLiteral("text"));
    query.post();
    query.last();
    query.enableControls();
    EXPECT_TRUE(query.controlsDisabled());
    EXPECT_EQ(data.count() + current.count(), 0);
    query.enableControls();
    EXPECT_FALSE(query.controlsDisabled());
    // The final enableControls emits each signal once, however many changes and moves happened
    // while disabled. After that, moving emits currentChanged again as usual.
    EXPECT_EQ(data.count(), 1);
    EXPECT_EQ(current.count(), 1);

    query.first();
    EXPECT_EQ(current.count(), 2);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, DbQueryTest, testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

} // namespace
