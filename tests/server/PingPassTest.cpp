// The ping pass on its own, without the main form: real SQLite, real ICMP to 127.0.0.0/8 and to
// namespaces the test makes.
#include "server/PingPass.h"

#include "common/DayCount.h"
#include "common/Inventory.h"
#include "common/LatencyHistory.h"
#include "platform/db/DbQuery.h"
#include "tests/support/DeadNeighbours.h"
#include "tests/support/Devices.h"
#include "tests/support/LossyPeer.h"
#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

using Devices::Device;

namespace
{

// Passes over the due devices of an inventory as the main form runs them, one PingPass for all,
// with every status they show and a say in when each ends.
class PassRun
{
public:
    explicit PassRun(DbConnection& db)
        : FDb(db)
        , FPass(db,
              {[this](const QString& text) { statuses << text; },
                  [this](const QString& text) { details << text; }, [this] { ++FRounds; },
                  [this](bool) { return FInterruptAfter >= 0 && FRounds >= FInterruptAfter; }})
    {
    }

    // Runs one pass at pingTime; interruptAfter: rounds of answers before the owner asks it to
    // end (-1: never).
    void run(double pingTime, PulsarSettings::Pace pace, int interruptAfter = -1)
    {
        FRounds = 0;
        FInterruptAfter = interruptAfter;
        DbQuery due(&FDb);
        due.setStatement(Inventory::selectDueDevices(pingTime));
        due.open();
        FPass.run(due, pingTime, pace);
    }

    QStringList statuses;
    QStringList details;

private:
    DbConnection& FDb;
    int FRounds = 0;
    int FInterruptAfter = -1;
    PingPass FPass;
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

// Devices behind a slow, lossy link, pinged pass after pass at both paces: the history holds every
// request, the answered share the link lets through, and round-trip times of the link's delay,
// measured from the kernel's receive time stamp.
TEST(PingPassTest, HistoryKeepsTheRoundTripTimesAndLossesOfASlowLossyLink)
{
    SKIP_UNLESS_NAMESPACES();
    // Not a multiple of ten: the dropped requests fall on every device in turn.
    constexpr int Count = 11;
    constexpr int ParallelPasses = 7;
    constexpr int SequentialPasses = 3;
    constexpr double DelayMs = 20;
    const LossyPeer link(QStringLiteral("10.207.0"), std::chrono::milliseconds(int(DelayMs)), 3);

    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    QList<int> keys;
    for (int i = 0; i < Count; ++i)
        // Slow devices: an answer the busy machine holds up a little still counts.
        keys << Devices::insert(db, Device {QStringLiteral("10.207.0.%1").arg(i + 2), 60, 1});
    link.here.run([&] {
        DbConnection own;
        own.setConnectionString(inventory.connectionString());
        own.open();
        PassRun pass(own);
        for (int i = 0; i < ParallelPasses + SequentialPasses; ++i) {
            own.execute(QStringLiteral("update AssetList set NextPing = null"));
            pass.run(NowDayCount(), i < ParallelPasses ? Parallel() : PulsarSettings::Pace());
        }
    });

    DbRows totals = db.run(
        QStringLiteral("select sum(Sent), sum(Answered), sum(SumMs), min(MinMs), max(MaxMs) from PingHours"));
    ASSERT_TRUE(totals.next());
    const int sent = totals.value(0).toInt();
    const int answered = totals.value(1).toInt();
    EXPECT_EQ(sent, Count * (ParallelPasses + SequentialPasses));
    EXPECT_EQ(sent, link.requests());
    EXPECT_NEAR(double(answered) / sent, 0.7, 0.05);
    const double average = totals.value(2).toDouble() / answered;
    EXPECT_GE(totals.value(3).toDouble(), DelayMs - 0.1);
    EXPECT_GE(average, DelayMs - 0.1);
    // Near the delay: what the busy machine adds is a few milliseconds, not the answer wait.
    EXPECT_LT(average, DelayMs + 10);
    EXPECT_EQ(Devices::count(db,
                  QStringLiteral("select count(distinct DeviceID) from PingHours where LastMs >= %1")
                      .arg(DelayMs - 0.1)),
        Count);
}

// An inventory of an installation made before the history: passes write their rows as ever, the
// server says once that the history is off, and no table appears.
TEST(PingPassTest, AnInventoryWithoutHistoryIsPingedAsBefore)
{
    TempInventory inventory(DbEngine::SQLite, TempInventory::Contents::EarlierTables);
    DbConnection& db = inventory.connection();
    const QList<int> keys {Devices::insert(db, Device {QStringLiteral("127.0.0.1")})};
    PassRun pass(db);
    for (int i = 0; i < 2; ++i) {
        Devices::setNextPing(db, keys.first(), QVariant());
        pass.run(NowDayCount(), PulsarSettings::Pace());
        EXPECT_EQ(Devices::checkTriedAnswered(db, keys), 1);
    }
    EXPECT_EQ(pass.statuses, QStringList());
    EXPECT_EQ(pass.details.filter(QStringLiteral("Latency history is off")).size(), 1)
        << pass.details.join(u'|').toStdString();
    EXPECT_FALSE(LatencyHistory::exists(db));
}

} // namespace
