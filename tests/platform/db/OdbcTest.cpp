/*
 * Runs the database layer against SQLite through unixODBC. The first test opens a temporary SQLite
 * inventory by a connection string that names the registered driver, then inserts, lists, edits
 * and rereads device rows with a DbQuery. The second checks that a post whose new key cannot be
 * learned throws and leaves the table as it was, both directly and through ODBC. The last checks
 * the error for an unknown data source. Each test sets a connection string, opens the connection,
 * and only then attaches a query to it.
 */
#include "inventory/Inventory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "tests/support/OdbcDriver.h"
#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

namespace
{

// An SQLite inventory opened through unixODBC: the statements and the row writes of the
// inventory work there too, with the key of a new row read back although ODBC cannot tell it.
TEST(Odbc, OpensAnSQLiteInventoryThroughUnixOdbc)
{
    // An empty name means no driver was found, so the assertion stops the test here instead of
    // letting open() fail later with a less clear error.
    const QString driver = sqliteOdbcDriver();
    ASSERT_FALSE(driver.isEmpty())
        << "no SQLite3 driver registered with unixODBC (scripts/install-deps installs "
           "libsqliteodbc)";
    TempInventory inventory(DbEngine::SQLite);

    DbConnection connection;
    connection.setConnectionString(
        QStringLiteral("Provider=MSDASQL.1;Driver={%1};Database=%2").arg(driver, inventory.sqliteFile()));
    connection.open();
    // The connection is expected to tell the transport (ODBC) apart from the SQL dialect behind it
    // (SQLite).
    EXPECT_EQ(connection.engine(), DbEngine::ODBC);
    EXPECT_EQ(connection.dialect(), DbEngine::SQLite);

    DbQuery query(&connection);
    // Starts at zero; each pass stores the AutoInc read back after its post.
    int keys[2] = {};
    for (int& key : keys) {
        // The statement is set and opened again on each pass, so every append starts from a fresh
        // open.
        query.setStatement(Inventory::selectNewDevice());
        query.open();
        query.append();
        query.setValue(QStringLiteral("IPAddress"), QStringLiteral("255.255.255.255"));
        // The largest unsigned 32-bit value, read back as a float below to check that it is not
        // cut short.
        query.setValue(QStringLiteral("IPValue"), 4294967295.0);
        query.setValue(QStringLiteral("DeviceName"), QStringLiteral("Broadcast"));
        // The apostrophe is used again as the role filter below, so the quote must survive both
        // the write and the select.
        query.setValue(QStringLiteral("Role"), QStringLiteral("O'Hara"));
        query.setValue(QStringLiteral("CreatedDate"), 45306.4380208333);
        query.setValue(QStringLiteral("CreatedBy"), QStringLiteral("me"));
        query.setValue(QStringLiteral("ModifiedDate"), 45306.4380208333);
        query.setValue(QStringLiteral("ModifiedBy"), QStringLiteral("me"));
        query.setValue(QStringLiteral("PingInterval"), 60);
        query.post();
        key = query.asInteger(QStringLiteral("AutoInc"));
    }
    EXPECT_GT(keys[0], 0);
    // Two inserts in a row into the same table must get consecutive keys.
    EXPECT_EQ(keys[1], keys[0] + 1);

    query.setStatement(Inventory::selectRoleList(QStringLiteral("O'Hara"), false, QStringLiteral("IPValue")));
    query.open();
    EXPECT_EQ(query.recordCount(), 2);
    // The column is named in lower case although it was written as IPValue, so the lookup must not
    // depend on case.
    EXPECT_DOUBLE_EQ(query.asFloat(QStringLiteral("ipvalue")), 4294967295.0);
    // Moves to the second row so that edit() and post() change that row; reading it back by its
    // key checks the change.
    EXPECT_TRUE(query.locate(QStringLiteral("AutoInc"), keys[1]));
    query.edit();
    query.setValue(QStringLiteral("DeviceName"), QStringLiteral("renamed"));
    query.post();

    query.setStatement(Inventory::selectDevice(keys[1]));
    query.open();
    EXPECT_EQ(query.asString(QStringLiteral("DeviceName")), QStringLiteral("renamed"));
}

// A table keyed by a column that is not its rowid: neither driver nor last_insert_rowid() tells
// the key of a new row. The insert fails, says so and leaves nothing, on a connection of its own
// directly and through ODBC (the driver that never reports a key itself).
TEST(Odbc, InsertWhoseKeyNoOneTellsFailsAndKeepsNothing)
{
    const QString driver = sqliteOdbcDriver();
    ASSERT_FALSE(driver.isEmpty());
    TempInventory inventory(DbEngine::SQLite);
    inventory.connection().execute(QStringLiteral(
        "create table Tagged (AutoInc integer primary key default 7, Name varchar(20)) without rowid"));
    // Another client's row, which a guess at the newest key would take for ours.
    inventory.connection().execute(QStringLiteral("insert into Tagged (AutoInc, Name) values (9, 'theirs')"));

    for (const QString& connectionString :
        {QStringLiteral("Provider=SQLite;Data Source=%1").arg(inventory.sqliteFile()),
            QStringLiteral("Provider=ODBC;Driver={%1};Database=%2").arg(driver, inventory.sqliteFile())}) {
        SCOPED_TRACE(connectionString.toStdString());
        DbConnection connection;
        connection.setConnectionString(connectionString);
        connection.open();
        DbQuery query(&connection);
        // A comparison with null is never true, so the open returns no rows; the third member
        // names the table and its key column.
        query.setStatement({QStringLiteral("select * from Tagged where AutoInc = null"), {},
            {QStringLiteral("Tagged"), QStringLiteral("AutoInc")}});
        query.open();
        query.append();
        query.setValue(QStringLiteral("Name"), QStringLiteral("ours"));
        try {
            query.post();
            // Reached only if post() did not throw; the key it printed shows which row was taken.
            ADD_FAILURE() << "post() did not throw; key " << query.asInteger(QStringLiteral("AutoInc"));
        } catch (const DbError& e) {
            EXPECT_TRUE(e.message().contains(QLatin1String("AutoInc"))) << e.what();
            EXPECT_TRUE(e.message().contains(QLatin1String("Tagged"))) << e.what();
            EXPECT_TRUE(e.message().contains(QLatin1String("undone"))) << e.what();
        }
        // After the throw the query stays in insert state and holds no row.
        EXPECT_EQ(query.state(), DbQuery::State::Insert);
        EXPECT_EQ(query.recordCount(), 0);
        // Read on the inventory's own connection, only the other client's row may remain.
        DbRows names = inventory.connection().run(QStringLiteral("select Name from Tagged"));
        ASSERT_TRUE(names.next());
        EXPECT_EQ(names.value(0).toString(), QStringLiteral("theirs"));
        EXPECT_FALSE(names.next());
    }
}

// Opening an unknown data source must throw a DbError that names the DSN but leaves out the PWD
// value.
TEST(Odbc, UnknownDataSourceIsAnErrorWithoutThePassword)
{
    DbConnection connection;
    connection.setConnectionString(QStringLiteral("Provider=ODBC;DSN=no-such-dsn-here;PWD=odbc-secret-9"));
    try {
        connection.open();
        ADD_FAILURE() << "open() did not throw";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("no-such-dsn-here"))) << e.what();
        EXPECT_FALSE(e.message().contains(QLatin1String("odbc-secret-9"))) << e.what();
    }
}

} // namespace
