// Jobs on a connection of a thread's own: they run beside the caller's connection, a failure is
// held for a second try, nothing runs for a caller whose connection is closed, and a connection
// the database dropped while idle is opened again.
#include "platform/db/DbThread.h"

#include "platform/db/DbError.h"
#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>


namespace
{

int backendOf(DbConnection& connection)
{
    DbRows rows = connection.run(QStringLiteral("select pg_backend_pid()"));
    return rows.next() ? rows.value(0).toInt() : 0;
}

int countRows(DbConnection& connection)
{
    DbRows rows = connection.run(QStringLiteral("select count(*) from Tally"));
    return rows.next() ? rows.value(0).toInt() : -1;
}

} // namespace

TEST(DbThreadTest, JobsRunBesideTheCallerAndAFailureWaitsForItsSecondTry)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
    TempInventory inventory(DbEngine::PostgreSQL);
    DbConnection& db = inventory.connection();
    // Asks before every job whether its connection still answers, as it does after a second idle.
    DbThread thread(0);
    int backend = 0;
    const DbThread::Job insert = [&backend](DbThread::Context& context) {
        backend = backendOf(context.connection);
        context.connection.execute(QStringLiteral("insert into Tally values (1)"));
    };

    // The table is missing: the job fails, and is held until the caller sends it again.
    thread.send(db, insert);
    EXPECT_THROW(thread.wait(), DbError);
    EXPECT_TRUE(thread.holdsFailed());
    db.execute(QStringLiteral("create table Tally (Id integer)"));
    thread.resend();
    thread.wait();
    EXPECT_FALSE(thread.holdsFailed());
    EXPECT_EQ(countRows(db), 1);
    EXPECT_NE(backend, backendOf(db)) << "the job ran on the caller's own connection";

    // The database drops the thread's idle connection (a restart would): the next job runs on a
    // new one.
    db.execute(QStringLiteral("select pg_terminate_backend(?)"), {backend});
    const int dropped = backend;
    thread.send(db, insert);
    thread.wait();
    EXPECT_EQ(countRows(db), 2);
    EXPECT_NE(backend, dropped);

    // While the caller's connection is closed nothing runs, as nothing would on that connection;
    // sent again once it is open, the job runs.
    db.close();
    thread.send(db, insert);
    EXPECT_THROW(thread.wait(), DbError);
    EXPECT_THROW(thread.resend(); thread.wait(), DbError);
    db.open();
    thread.resend();
    thread.wait();
    EXPECT_EQ(countRows(db), 3);
}
