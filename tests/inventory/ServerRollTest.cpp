// The inventory's servers: the rows they write and the rules every reader judges them by.
#include "inventory/PingServers.h"
#include "inventory/ServerRoll.h"

#include "platform/db/DbConnection.h"
#include "tests/support/Devices.h"
#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

namespace
{

const QDateTime Now = QDateTime(QDate(2026, 6, 1), QTime(12, 0), Qt::UTC);

PingServers::Server server(const QString& host, qint64 secondsSincePass, const QString& digest = QStringLiteral("a"))
{
    PingServers::Server s;
    s.key = QStringLiteral("ops@%1:/etc/vigilo/vigilo.ini").arg(host);
    s.host = host;
    s.processId = 4242;
    s.started = Now.addDays(-1);
    s.pass.ended = Now.addSecs(-secondsSincePass);
    s.alertsDigest = digest;
    return s;
}

struct SilenceCase {
    const char* what;
    int shortestInterval;
    qint64 secondsSincePass;
    bool pinging;
    bool silent;
};

// Three of the shortest intervals, never less than two minutes; a stopped server is not silent.
TEST(ServerRoll, SilenceIsThreeShortestIntervalsAndAtLeastTwoMinutes)
{
    const SilenceCase cases[] = {
        {"no device pinged: two minutes", 0, 120, true, false},
        {"no device pinged: past two minutes", 0, 121, true, true},
        {"short intervals: still two minutes", 5, 100, true, false},
        {"120 s interval: six minutes", 120, 359, true, false},
        {"120 s interval: past six minutes", 120, 361, true, true},
        {"stopped by its operator", 5, 100000, false, false},
    };
    for (const SilenceCase& c : cases) {
        PingServers::Server s = server(QStringLiteral("a"), c.secondsSincePass);
        s.pinging = c.pinging;
        const ServerRoll roll({s}, c.shortestInterval);
        EXPECT_EQ(roll.silent(s, Now), c.silent) << c.what;
        EXPECT_EQ(roll.silentCount(Now), c.silent ? 1 : 0) << c.what;
    }
    // One that has not ended a pass yet is judged from its start.
    PingServers::Server starting = server(QStringLiteral("b"), 0);
    starting.pass.ended = {};
    starting.started = Now.addSecs(-60);
    EXPECT_FALSE(ServerRoll({starting}, 0).silent(starting, Now));
    starting.started = Now.addSecs(-600);
    EXPECT_TRUE(ServerRoll({starting}, 0).silent(starting, Now));
}

// Differing [Alerts] count between servers that ping now: a silent or stopped one alerts nobody.
TEST(ServerRoll, AlertsDifferOnlyBetweenServersThatPing)
{
    PingServers::Server a = server(QStringLiteral("a"), 10, QStringLiteral("one"));
    PingServers::Server b = server(QStringLiteral("b"), 10, QStringLiteral("one"));
    PingServers::Server c = server(QStringLiteral("c"), 10000, QStringLiteral("two"));
    EXPECT_FALSE(ServerRoll({a, b, c}, 60).alertsDiffer(Now));
    EXPECT_TRUE(ServerRoll({a, b, c}, 60).alertsDifferingFrom(a.key, Now).isEmpty());

    b.alertsDigest = QStringLiteral("three");
    const ServerRoll roll({a, b, c}, 60);
    EXPECT_TRUE(roll.alertsDiffer(Now));
    const QList<PingServers::Server> differing = roll.alertsDifferingFrom(a.key, Now);
    ASSERT_EQ(differing.size(), 1);
    EXPECT_EQ(differing.first().host, QStringLiteral("b"));
    b.pinging = false;
    EXPECT_FALSE(ServerRoll({a, b, c}, 60).alertsDiffer(Now));
    EXPECT_EQ(roll.summary(Now), QStringLiteral("3 ping servers, 1 silent"));
}

class PingServersTable : public testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override { SKIP_UNLESS_ENGINE_AVAILABLE(GetParam()); }
};

// A server's row is written in place of its last one and read back whole; the roll's silence
// follows the inventory's shortest interval; rows of servers silent long enough are forgotten.
TEST_P(PingServersTable, RowsAreWrittenInPlaceReadBackAndForgotten)
{
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    Devices::insert(db, {QStringLiteral("10.0.0.1"), 300});
    Devices::insert(db, {QStringLiteral("10.0.0.2"), 0});

    PingServers::Server a = server(QStringLiteral("alpha"), 30);
    a.sites = {QStringLiteral("North"), QStringLiteral("Süd, Halle 2")};
    a.version = QStringLiteral("1.2.3");
    a.pass.seconds = 1.25;
    a.pass.devices = 60000;
    a.pass.failures = 2;
    a.alertRuns = 7;
    a.status = QStringLiteral("Pinging 2 Device(s)");
    PingServers::write(db, a);
    a.pass.devices = 60001;
    PingServers::write(db, a);
    PingServers::Server b = server(QStringLiteral("bravo"), 3 * 300 + 1);
    b.pass.ended = {};
    b.started = Now.addDays(-8);
    PingServers::write(db, b);

    const ServerRoll roll = ServerRoll::read(db);
    ASSERT_EQ(roll.servers().size(), 2);
    const PingServers::Server& read = roll.servers().first();
    EXPECT_EQ(read.key, a.key);
    EXPECT_EQ(read.sites, a.sites);
    EXPECT_EQ(read.started, a.started);
    EXPECT_EQ(read.pass.ended, a.pass.ended);
    EXPECT_DOUBLE_EQ(read.pass.seconds, 1.25);
    EXPECT_EQ(read.pass.devices, 60001);
    EXPECT_EQ(read.alertRuns, 7);
    EXPECT_EQ(read.status, a.status);
    EXPECT_TRUE(read.pinging);
    EXPECT_EQ(roll.silentAfterSeconds(), 900);
    EXPECT_TRUE(roll.servers().last().pass.ended.isNull());

    EXPECT_EQ(PingServers::forgetSilentSince(db, Now.addDays(-7)), 1);
    PingServers::remove(db, a.key);
    EXPECT_TRUE(ServerRoll::read(db).isEmpty());
}

// An inventory of an earlier installation has no table: its roll is empty, nothing fails.
TEST_P(PingServersTable, AnInventoryWithoutTheTableHasAnEmptyRoll)
{
    TempInventory inventory(GetParam(), TempInventory::Contents::EarlierTables);
    EXPECT_FALSE(PingServers::exists(inventory.connection()));
    EXPECT_TRUE(ServerRoll::read(inventory.connection()).isEmpty());
    EXPECT_TRUE(PingServers::create(inventory.connection()));
    EXPECT_FALSE(PingServers::create(inventory.connection()));
    EXPECT_TRUE(ServerRoll::read(inventory.connection()).isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Engines, PingServersTable, testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

} // namespace
