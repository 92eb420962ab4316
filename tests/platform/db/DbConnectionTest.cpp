/*
 * Tests DbConnection's opening, errors and lifetime on SQLite and, where a server is set up,
 * PostgreSQL. Each test either builds a connection from a connection string or takes the open one
 * a TempInventory made, then drives open, close, execute and run. Most checks read the message of
 * the thrown DbError for what it must name and what it must keep out. The parameterised suites at
 * the end run transactions and prepared statements on each engine TempInventory::engines()
 * answers.
 */
#include "platform/db/DbConnection.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "platform/db/PreparedStatement.h"
#include "tests/support/TempInventory.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QSqlDatabase>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// The message of the DbError that opening throws; fails the test when nothing is thrown.
QString openError(DbConnection& connection)
{
    // Returning from inside the catch hands the caller the message to search. Falling through
    // records a failure and answers an empty string, so the caller's positive contains() checks
    // fail as well.
    try {
        connection.open();
    } catch (const DbError& e) {
        return e.message();
    }
    ADD_FAILURE() << "open() did not throw";
    return {};
}

QString pragma(DbConnection& connection, const QString& name)
{
    DbRows query = connection.run(QStringLiteral("pragma ") + name);
    return query.next() ? query.value(0).toString() : QString();
}

// The message must quote the unknown name, list every accepted provider, and keep the Password
// value out. A failed open must leave the connection closed.
TEST(DbConnection, UnknownProviderNamesItAndTheSupportedOnes)
{
    DbConnection connection;
    connection.setConnectionString(QStringLiteral("Provider=Oracle;Data Source=x;Password=hush-hush"));
    const QString message = openError(connection);
    EXPECT_TRUE(message.contains(QLatin1String("\"Oracle\""))) << message.toStdString();
    for (const char* provider : {"SQLite", "PostgreSQL", "MSDASQL", "ODBC"})
        EXPECT_TRUE(message.contains(QLatin1String(provider))) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("hush-hush")));
    EXPECT_FALSE(connection.isOpen());

    // A string with no Provider key at all is an error of its own rather than a guess at an
    // engine.
    connection.setConnectionString(QStringLiteral("Data Source=x.db"));
    EXPECT_TRUE(openError(connection).contains(QLatin1String("no Provider")));
}

TEST(DbConnection, MissingSQLiteFileIsAnErrorAndIsNotCreated)
{
    QTemporaryDir dir;
    DbConnection connection;
    // A relative Data Source is resolved against the base folder: "missing.db" becomes
    // dir/missing.db, and the message must give that full path.
    connection.setBaseFolder(dir.path());
    connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=missing.db"));
    const QString file = dir.filePath(QStringLiteral("missing.db"));

    const QString message = openError(connection);
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    // A failing plain open must not leave an empty database file behind.
    EXPECT_FALSE(QFileInfo::exists(file));

    // Creating takes the relative name from the base folder, not from the working directory.
    connection.openForCreate();
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(connection.sqliteFile(), file);
    EXPECT_TRUE(QFileInfo::exists(file));
}

TEST(DbConnection, FileThatIsNoDatabaseIsAnErrorNamingIt)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("notes.txt"));
    QFile text(file);
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    // A non-empty file that is not a database makes the failure come from its content rather than
    // from its absence.
    text.write("this is not a database, just some text that is long enough to be looked at\n");
    text.close();

    DbConnection connection;
    connection.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file);
    const QString message = openError(connection);
    EXPECT_TRUE(message.contains(file)) << message.toStdString();
    EXPECT_FALSE(connection.isOpen());
}

TEST(DbConnection, SQLiteRunsInWalModeWithABusyTimeout)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& connection = inventory.connection();
    EXPECT_EQ(pragma(connection, QStringLiteral("journal_mode")), QStringLiteral("wal"));
    EXPECT_GE(pragma(connection, QStringLiteral("busy_timeout")).toInt(), 1000);

    // A second connection (the server beside a client) sees what the first one wrote.
    DbConnection other;
    other.setConnectionString(inventory.connectionString());
    other.open();
    // The insert runs on the first connection and the select on the second, so the row must be
    // visible there as soon as execute returns.
    connection.execute(
        QStringLiteral("insert into AddInfo (MainID, Name) values(1, ?)"), {QStringLiteral("Phone")});
    DbRows read = other.run(QStringLiteral("select Name from AddInfo"));
    ASSERT_TRUE(read.next());
    EXPECT_EQ(read.value(0).toString(), QStringLiteral("Phone"));
}

// Names are checked in QSqlDatabase's registry. Each open must register a distinct name, and
// destroying both connections at the end of the scope must remove both names.
TEST(DbConnection, EachConnectionHasItsOwnNameRemovedAtTheEnd)
{
    QString first;
    QString second;
    {
        TempInventory inventory(DbEngine::SQLite);
        DbConnection a;
        DbConnection b;
        a.setConnectionString(inventory.connectionString());
        b.setConnectionString(inventory.connectionString());
        a.open();
        b.open();
        first = a.connectionName();
        second = b.connectionName();
        EXPECT_NE(first, second);
        EXPECT_TRUE(QSqlDatabase::contains(first));
    }
    EXPECT_FALSE(QSqlDatabase::contains(first));
    EXPECT_FALSE(QSqlDatabase::contains(second));
}

TEST(DbConnection, ClosingClosesItsQueriesAndOpenTwiceDoesNothing)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& connection = inventory.connection();
    QSignalSpy opened(&connection, &DbConnection::opened);
    // TempInventory already opened the connection, so this second open emits no opened signal.
    connection.open();
    EXPECT_EQ(opened.count(), 0);

    DbQuery query(&connection);
    query.setSql(QStringLiteral("select * from AssetList"));
    query.open();
    QSignalSpy closed(&connection, &DbConnection::closed);
    // Closing emits closed once and closes the query opened on it. A second close emits nothing.
    // Reopening the query on the closed connection throws rather than reopening the connection.
    connection.close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(query.isOpen());
    connection.close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_THROW(query.open(), DbError);
}

TEST(DbConnection, FailedStatementNamesTheStatement)
{
    TempInventory inventory(DbEngine::SQLite);
    try {
        // The message must carry both the failing SQL text and the SQLite file, so the error can
        // be traced without a debugger.
        inventory.connection().execute(QStringLiteral("select nothing from NoSuchTable"));
        ADD_FAILURE() << "no error";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("select nothing from NoSuchTable"))) << e.what();
        EXPECT_TRUE(e.message().contains(inventory.sqliteFile())) << e.what();
    }
}

class PostgreSQLLogon : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
        // The known-good PostgreSQL string comes from an environment variable. Each test copies it
        // and changes single keys.
        good = ConnectionString(qEnvironmentVariable("VIGILO_TEST_PG"));
    }
    ConnectionString good;
};

TEST_F(PostgreSQLLogon, RefusedLogonSaysWhereAndHidesThePassword)
{
    ConnectionString bad = good;
    bad.setValue(QStringLiteral("Password"), QStringLiteral("wrong-password-4711"));
    DbConnection connection;
    connection.setConnectionString(bad.toString());
    // Every place the logon aimed at (server, port, database, user) must appear in the message,
    // but neither the wrong password nor the right one.
    const QString message = openError(connection);
    EXPECT_TRUE(message.contains(good.value(QStringLiteral("Server")))) << message.toStdString();
    EXPECT_TRUE(message.contains(good.value(QStringLiteral("Port")))) << message.toStdString();
    EXPECT_TRUE(message.contains(good.value(QStringLiteral("Database")))) << message.toStdString();
    EXPECT_TRUE(message.contains(good.value(QStringLiteral("User ID")))) << message.toStdString();
    EXPECT_FALSE(message.contains(QLatin1String("wrong-password-4711"))) << message.toStdString();
    EXPECT_FALSE(message.contains(good.value(QStringLiteral("Password")))) << message.toStdString();
    EXPECT_FALSE(connection.isOpen());
}

TEST_F(PostgreSQLLogon, CredentialsPassedInReplaceTheStrings)
{
    const QString user = good.value(QStringLiteral("User ID"));
    const QString password = good.value(QStringLiteral("Password"));

    ConnectionString withoutCredentials = good;
    withoutCredentials.setValue(QStringLiteral("Password"), QStringLiteral("stale-password"));
    DbConnection connection;
    connection.setConnectionString(withoutCredentials.toString());
    // Credentials passed to open win over those in the string: a stale Password in the string
    // still opens, and a wrong password passed in fails even though the string's own is right.
    connection.open(user, password);
    EXPECT_TRUE(connection.isOpen());
    EXPECT_EQ(connection.engine(), DbEngine::PostgreSQL);

    DbConnection refused;
    refused.setConnectionString(good.toString());
    EXPECT_THROW(refused.open(user, QStringLiteral("not-the-password")), DbError);
}

TEST_F(PostgreSQLLogon, UnreachableServerSaysWhere)
{
    ConnectionString nowhere = good;
    // Nothing is expected to answer on port 1, so the message must show the target in server:port
    // form.
    nowhere.setValue(QStringLiteral("Port"), QStringLiteral("1"));
    DbConnection connection;
    connection.setConnectionString(nowhere.toString());
    const QString message = openError(connection);
    EXPECT_TRUE(message.contains(good.value(QStringLiteral("Server")) + QLatin1String(":1")))
        << message.toStdString();
}

} // namespace

namespace
{

// An empty parameterised fixture. PreparedStatementTest is only an alias, so both suites take an
// engine and nothing else.
class TransactionTest : public testing::TestWithParam<DbEngine>
{
};

using PreparedStatementTest = TransactionTest;

int countNotes(DbConnection& db)
{
    DbRows query = db.run(QStringLiteral("select count(*) from AddInfo"));
    // Answers -1 when the count query returns no row, so a broken count cannot pass for 0.
    return query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// Work that fails half-way leaves nothing behind and its error reaches the caller; work that ends
// is committed; a call inside another joins its transaction.
TEST_P(TransactionTest, AllOrNothingAndAnInnerCallJoins)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const auto addNote = [&] {
        db.execute(QStringLiteral("insert into AddInfo (MainID, Name, Content) values (1, 'Phone', '1')"));
    };

    // The lambda inserts and then throws. inTransaction must roll the insert back and let the same
    // DbError reach the caller.
    EXPECT_THROW(db.inTransaction(
                     [&] {
                         addNote();
                         throw DbError(QStringLiteral("half-way"));
                     },
                     QStringLiteral("two notes")),
        DbError);
    EXPECT_EQ(countNotes(db), 0);

    // Work that returns normally is committed, leaving one note.
    db.inTransaction(addNote, QStringLiteral("a note"));
    EXPECT_EQ(countNotes(db), 1);

    // An inner call joins: the outer failure takes the inner work too.
    EXPECT_THROW(db.inTransaction(
                     [&] {
                         // The inner inTransaction joins the outer one, so its normal return
                         // commits nothing. The outer throw rolls the inner insert back and the
                         // count stays 1.
                         db.inTransaction(addNote, QStringLiteral("a note"));
                         throw DbError(QStringLiteral("after the inner call"));
                     },
                     QStringLiteral("notes")),
        DbError);
    EXPECT_EQ(countNotes(db), 1);
}

// A prepared statement runs again and again with new values, outlives a close and reopen of its
// connection (prepared afresh), and a run the database refuses says what failed and why.
TEST_P(PreparedStatementTest, RunsWithNewValuesAcrossAReopen)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    PreparedStatement insert(
        db, QStringLiteral("insert into AddInfo (MainID, Name, Content) values (?, ?, ?)"));
    // execute answers the number of rows affected.
    EXPECT_EQ(insert.execute({1, QStringLiteral("Phone"), QStringLiteral("1")}, QStringLiteral("A note")), 1);
    // After close and reopen, the statement object must prepare itself again on the new connection
    // before its next run.
    db.close();
    db.open();
    EXPECT_EQ(insert.execute({2, QStringLiteral("Phone"), QVariant()}, QStringLiteral("A note")), 1);
    EXPECT_EQ(countNotes(db), 2);
    try {
        // The database refuses a NULL Name. The message must begin with the caller's description
        // plus " failed on ", name the column, and leave the row count unchanged.
        insert.execute({3, QVariant(), QVariant()}, QStringLiteral("Adding a nameless note"));
        ADD_FAILURE() << "a null Name was taken";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.message().startsWith(QLatin1String("Adding a nameless note failed on "))) << e.what();
        EXPECT_TRUE(e.message().contains(QLatin1String("Name"), Qt::CaseInsensitive)) << e.what();
    }
    EXPECT_EQ(countNotes(db), 2);
}

// Both suites run once per engine that TempInventory::engines() answers, named by
// TempInventory::engineName.
INSTANTIATE_TEST_SUITE_P(
    Engines, TransactionTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);
INSTANTIATE_TEST_SUITE_P(
    Engines, PreparedStatementTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);
