// The ping pass on its own, without the main form: real SQLite, real ICMP to 127.0.0.0/8 and to
// namespaces the test makes.
#include "server/PingPass.h"

#include "common/DayCount.h"
#include "common/Inventory.h"
#include "platform/db/DbQuery.h"
#include "tests/support/DeadNeighbours.h"
#include "tests/support/Devices.h"
#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

using Devices::Device;

namespace
{

// A pass over the due devices of an inventory as the main form runs it, with every status it
// shows and a say in when it ends.
class PassRun
{
public:
    explicit PassRun(DbConnection& db)
        : FDb(db)
    {
    }

    // Runs one pass at pingTime; interruptAfter: rounds of answers before the owner asks it to
    // end (-1: never).
    void run(double pingTime, PulsarSettings::Pace pace, int interruptAfter = -1)
    {
        int rounds = 0;
        PingPass pass(FDb,
            {[this](const QString& text) { statuses << text; },
                [this](const QString& text) { details << text; }, [&rounds] { ++rounds; },
                [&](bool) { return interruptAfter >= 0 && rounds >= interruptAfter; }});
        DueClaims claims(FDb);
        pass.run(claims, pingTime, pace);
    }

    QStringList statuses;
    QStringList details;

private:
    DbConnection& FDb;
};

PulsarSettings::Pace Parallel()
{
    PulsarSettings::Pace pace;
    pace.parallel = 1000;
    return pace;
}

// A local network with dead hosts at the pace a new installation gets: hundreds of requests wait
// in the kernel for link addresses nobody gives while thousands of live devices are pinged. Every
// live device is written as answered, no dead one is, and the failures of a pass do not flood
// its status.
TEST(PingPassTest, DeadNeighboursDoNotSilenceLiveDevices)
{
    SKIP_UNLESS_NAMESPACES();
    constexpr int Live = 3000;
    constexpr int Dead = 600;
    // The kernel's own three seconds of asking: every dead request stays charged to the socket
    // for the whole pass.
    const DeadNeighbours network(QStringLiteral("10.206"));
    network.here.setSysctl(QStringLiteral("net.ipv4.ping_group_range"), QStringLiteral("0 2147483647"));

    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    db.inTransaction(
        [&] {
            for (int i = 0; i < Live + Dead; ++i) {
                const QString address = i % 6 == 0 && i / 6 < Dead
                    ? QStringLiteral("10.206.%1.%2").arg(i / 6 / 200 + 1).arg(i / 6 % 200 + 1)
                    : QStringLiteral("127.1.%1.%2").arg(i / 250).arg(i % 250 + 1);
                Devices::insert(db, Device {address});
            }
        },
        QStringLiteral("filling the inventory"));
    QStringList statuses;
    network.here.run([&] {
        // A connection of the thread's own, as a database connection belongs to its thread.
        DbConnection own;
        own.setConnectionString(inventory.connectionString());
        own.open();
        PassRun pass(own);
        pass.run(NowDayCount(), Parallel());
        statuses = pass.statuses;
    });

    EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from AssetList where PingedAt is null")), 0);
    EXPECT_EQ(Devices::count(db,
                  QStringLiteral(
                      "select count(*) from AssetList where IPAddress like '127.%' and LastPing is null")),
        0);
    EXPECT_EQ(Devices::count(db,
                  QStringLiteral(
                      "select count(*) from AssetList where IPAddress like '10.%' and LastPing is not null")),
        0);
    EXPECT_LE(statuses.size(), 4) << statuses.join(u'|').toStdString();
}

// Names that do not resolve: the first few get a status of their own, the rest are counted in
// one closing status, every one has its line of detail; each is written as tried without an
// answer, like the devices around them that answered.
TEST(PingPassTest, FailuresBeyondTheFirstFewAreCountedNotEachShown)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    constexpr int Unresolved = PassFailures::Shown + 2;
    for (int i = 0; i < Unresolved; ++i) {
        Devices::insert(db, Device {QStringLiteral("127.0.0.%1").arg(i + 1)});
        Devices::insert(db, Device {QStringLiteral("no such device %1").arg(i)});
    }
    for (const PulsarSettings::Pace& pace : {PulsarSettings::Pace(), Parallel()}) {
        SCOPED_TRACE(pace.parallel);
        db.execute(QStringLiteral("update AssetList set NextPing = null, PingedAt = null, LastPing = null"));
        PassRun pass(db);
        const double pingTime = NowDayCount();
        pass.run(pingTime, pace);

        ASSERT_EQ(pass.statuses.size(), PassFailures::Shown + 1) << pass.statuses.join(u'|').toStdString();
        for (int i = 0; i < PassFailures::Shown; ++i)
            EXPECT_TRUE(pass.statuses[i].startsWith(
                QStringLiteral("Pinger: Cannot resolve host name \"no such device ")))
                << pass.statuses[i].toStdString();
        EXPECT_TRUE(pass.statuses.last().startsWith(
            QStringLiteral("Pinger: %1 device(s) could not be tried: %1 not resolved").arg(Unresolved)))
            << pass.statuses.last().toStdString();
        EXPECT_EQ(pass.details.size(), Unresolved - PassFailures::Shown);
        EXPECT_EQ(
            Devices::count(db,
                QStringLiteral(
                    "select count(*) from AssetList where PingedAt = LastPing and IPAddress like '127.%'")),
            Unresolved);
        EXPECT_EQ(Devices::count(db,
                      QStringLiteral(
                          "select count(*) from AssetList where PingedAt is not null and LastPing is null")),
            Unresolved);
    }
}

// The owner ends the pass after its first round: what ended by then is written, the rest is due
// again in the next pass.
TEST(PingPassTest, AnEndedPassWritesWhatItHasAndLeavesTheRestDue)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    QList<int> keys;
    for (int i = 0; i < 3; ++i)
        keys << Devices::insert(db, Device {QStringLiteral("127.0.0.%1").arg(i + 1)});
    PassRun pass(db);
    pass.run(NowDayCount(), PulsarSettings::Pace(), 1);
    EXPECT_EQ(Devices::checkTriedAnswered(db, keys), 1);
    EXPECT_EQ(pass.statuses, QStringList());
}

} // namespace
