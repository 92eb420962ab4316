// The ping pass on its own, without the main form: real SQLite, real ICMP to 127.0.0.0/8 and to
// namespaces the test makes.
#include "server/PingPass.h"

#include "inventory/DayCount.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbError.h"
#include "platform/machine/Clock.h"
#include "tests/support/DeadNeighbours.h"
#include "tests/support/Devices.h"
#include "tests/support/HistoryRows.h"
#include "tests/support/LossyPeer.h"
#include "tests/support/PingWrites.h"
#include "tests/support/SilentPeer.h"
#include "tests/support/TempInventory.h"

#include <QTest>

#include <future>
#include <utility>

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
        DueClaims claims(FDb);
        FPass.run(claims, pingTime, pace);
    }

    void setHistoryDays(int hourlyDays, int dailyDays) { FPass.setHistoryDays(hourlyDays, dailyDays); }

    QStringList statuses;
    QStringList details;

private:
    DbConnection& FDb;
    int FRounds = 0;
    int FInterruptAfter = -1;
    PingPass FPass;
};

PulsarSettings::Pace parallel()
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
        pass.run(nowDayCount(), parallel());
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
    for (const PulsarSettings::Pace& pace : {PulsarSettings::Pace(), parallel()}) {
        SCOPED_TRACE(pace.parallel);
        db.execute(QStringLiteral("update AssetList set NextPing = null, PingedAt = null, LastPing = null"));
        PassRun pass(db);
        const double pingTime = nowDayCount();
        pass.run(pingTime, pace);

        ASSERT_EQ(pass.statuses.size(), PassFailures::Shown + 1) << pass.statuses.join(u'|').toStdString();
        for (int i = 0; i < PassFailures::Shown; ++i)
            EXPECT_TRUE(pass.statuses[i].startsWith(
                QStringLiteral("Pinger: Cannot resolve host name \"no such device ")))
                << pass.statuses[i].toStdString();
        EXPECT_TRUE(pass.statuses.last().startsWith(
            QStringLiteral("Pinger: %1 devices could not be tried: %1 not resolved").arg(Unresolved)))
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

// Old inventories may hold texts that a name lookup reads as another address (each one here as
// 127.0.0.1): they are never pinged, but said to be refused, device by device, and written as
// tried without an answer; the sound address beside them answers.
TEST(PingPassTest, StoredTextsReadAsAnotherAddressAreRefusedNotPinged)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    const QStringList odd {
        QStringLiteral("0177.0.0.1"), QStringLiteral("127.1"), QStringLiteral("::ffff:127.0.0.1")};
    static_assert(PassFailures::Shown >= 3, "each one shown");
    for (const QString& address : odd)
        Devices::insert(db, Device {address});
    const int sound = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    PassRun pass(db);
    pass.run(nowDayCount(), PulsarSettings::Pace());

    ASSERT_EQ(pass.statuses.size(), odd.size()) << pass.statuses.join(u'|').toStdString();
    for (const QString& address : odd)
        EXPECT_TRUE(
            pass.statuses.filter(QStringLiteral("Pinger: Cannot ping \"%1\": ").arg(address)).size() == 1)
            << address.toStdString() << ": " << pass.statuses.join(u'|').toStdString();
    EXPECT_EQ(
        Devices::count(db,
            QStringLiteral("select count(*) from AssetList where PingedAt is not null and LastPing is null")),
        odd.size());
    EXPECT_EQ(Devices::checkTriedAnswered(db, {sound}), 1);
}

// IPv4 and IPv6 devices in one inventory, at both paces, in a namespace whose kernel answers every
// address of fd00:99::/64: each answering device of either family is written as answered, and a
// link-local address without its interface is refused by its own status, not pinged.
TEST(PingPassTest, OnePassServesBothFamilies)
{
    SKIP_UNLESS_NAMESPACES();
    const NetNamespace here;
    here.ip({QStringLiteral("-6"), QStringLiteral("route"), QStringLiteral("add"), QStringLiteral("local"),
        QStringLiteral("fd00:99::/64"), QStringLiteral("dev"), QStringLiteral("lo")});
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    QList<int> answering;
    for (int i = 0; i < 50; ++i) {
        answering << Devices::insert(db, Device {QStringLiteral("fd00:99::%1").arg(i + 1, 0, 16)});
        answering << Devices::insert(db, Device {QStringLiteral("127.0.3.%1").arg(i + 1)});
    }
    answering << Devices::insert(db, Device {QStringLiteral("::1")});
    const int linkLocal = Devices::insert(db, Device {QStringLiteral("fe80::1")});
    for (const PulsarSettings::Pace& pace : {PulsarSettings::Pace(), parallel()}) {
        SCOPED_TRACE(pace.parallel);
        db.execute(QStringLiteral("update AssetList set NextPing = null, PingedAt = null, LastPing = null"));
        QStringList statuses;
        here.run([&] {
            DbConnection own;
            own.setConnectionString(inventory.connectionString());
            own.open();
            PassRun pass(own);
            pass.run(nowDayCount(), pace);
            statuses = pass.statuses;
        });
        EXPECT_EQ(Devices::checkTriedAnswered(db, answering), answering.size());
        const Devices::PingColumns refused = Devices::read(db, linkLocal);
        EXPECT_FALSE(refused.pingedAt.isNull());
        EXPECT_TRUE(refused.lastPing.isNull());
        ASSERT_EQ(statuses.size(), 1) << statuses.join(u'|').toStdString();
        EXPECT_TRUE(
            statuses[0].startsWith(QStringLiteral("Pinger: Cannot ping \"fe80::1\": a link-local address")))
            << statuses[0].toStdString();
    }
}

// The owner ends the pass after its first round: what ended by then is written, the rest is given
// back, due again in the next pass.
TEST(PingPassTest, AnEndedPassWritesWhatItHasAndLeavesTheRestDue)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    QList<int> keys;
    for (int i = 0; i < 3; ++i)
        keys << Devices::insert(db, Device {QStringLiteral("127.0.0.%1").arg(i + 1)});
    PassRun pass(db);
    pass.run(nowDayCount(), PulsarSettings::Pace(), 1);
    EXPECT_EQ(Devices::checkTriedAnswered(db, keys), 1);
    EXPECT_EQ(pass.statuses, QStringList());
}

// The alerts of a pass are the changes of the rows it wrote: rows the database refused tell
// nothing, and their device is judged again from the same stored row in the next pass.
TEST(PingPassTest, AlertsComeOnlyFromTheRowsWritten)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    // Tried a day ago and never answered: down; it answers now.
    const int key
        = Devices::insert(db, Device {.address = QStringLiteral("127.0.0.1"), .pingedAt = nowDayCount() - 1});
    bool hide = false;
    // The table goes away once the device is claimed and pinged: its row cannot be written.
    const auto serve = [&] {
        if (std::exchange(hide, false))
            db.execute(QStringLiteral("alter table AssetList rename to Hidden"));
    };
    PingPass pass(db, {[](const QString&) {}, [](const QString&) {}, serve, [](bool) { return false; }});
    const auto run = [&](double pingTime, bool refused) {
        hide = refused;
        DueClaims claims(db);
        try {
            pass.run(claims, pingTime, PulsarSettings::Pace());
        } catch (const DbError&) {
            pass.discard();
        }
        if (refused)
            db.execute(QStringLiteral("alter table Hidden rename to AssetList"));
    };

    run(nowDayCount(), true);
    EXPECT_TRUE(pass.takeAlerts().isEmpty());
    EXPECT_TRUE(Devices::read(db, key).lastPing.isNull());
    // The claim of the refused pass holds the device until its lease ends.
    run(addSeconds(nowDayCount(), 3600), false);
    const QList<AlertChange> changes = pass.takeAlerts();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].key, key);
    EXPECT_EQ(changes[0].eventName(), QStringLiteral("up"));
}

// Servers that share one inventory, each a pass on a connection and a thread of its own, as
// separate processes would be.
class SharedInventoryTest : public testing::TestWithParam<DbEngine>
{
protected:
    void TearDown() override { Clock::reset(); }

    // count answering devices, due at once, pinged every minute.
    static void fill(DbConnection& db, int count)
    {
        db.inTransaction(
            [&] {
                for (int i = 0; i < count; ++i)
                    Devices::insert(db, Device {QStringLiteral("127.2.%1.%2").arg(i / 250).arg(i % 250 + 1)});
            },
            QStringLiteral("filling the inventory"));
    }

    // A pass of a server of its own, started now.
    static std::future<void> startServer(
        const TempInventory& inventory, double pingTime, PulsarSettings::Pace pace)
    {
        return std::async(
            std::launch::async, [connectionString = inventory.connectionString(), pingTime, pace] {
                DbConnection own;
                own.setConnectionString(connectionString);
                own.open();
                PassRun(own).run(pingTime, pace);
            });
    }
};

INSTANTIATE_TEST_SUITE_P(
    Engines, SharedInventoryTest, testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

// Two servers start their passes together on the same due devices, at a pace that makes the
// passes overlap, for three intervals: each takes a share, and every device is written exactly
// once an interval.
TEST_P(SharedInventoryTest, TwoServersPingEachDueDeviceOnceAnInterval)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    constexpr int Count = 1500;
    constexpr int Intervals = 3;
    fill(db, Count);
    PingWrites writes(db);
    PulsarSettings::Pace pace = parallel();
    pace.rate = 1000;
    const QDateTime start(QDate(2024, 1, 15), QTime(10, 0, 0));
    for (int interval = 0; interval < Intervals; ++interval) {
        SCOPED_TRACE(interval);
        // The second server's pass begins a second later, as it would on its own timer.
        const QDateTime passTime = start.addSecs(90 * interval);
        Clock::setNow(passTime);
        const double first = toDayCount(passTime);
        const double second = toDayCount(passTime.addSecs(1));
        std::future<void> one = startServer(inventory, first, pace);
        std::future<void> other = startServer(inventory, second, pace);
        one.get();
        other.get();
        EXPECT_GT(writes.at(first), 0);
        EXPECT_GT(writes.at(second), 0);
        EXPECT_EQ(writes.at(first) + writes.at(second), Count);
    }
    const QHash<qint64, int> perDevice = writes.perDevice();
    EXPECT_EQ(perDevice.size(), Count);
    int others = 0;
    for (auto it = perDevice.cbegin(); it != perDevice.cend(); ++it)
        others += it.value() != Intervals;
    EXPECT_EQ(others, 0) << "devices not written once an interval";
}

// A server four times as fast as the other takes the larger share of the same due devices: claims
// follow each server's pace, so neither waits for the other's batch nor is left idle.
TEST_P(SharedInventoryTest, ServersOfDifferentSpeedShareByTheirSpeed)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    constexpr int Count = 2000;
    fill(db, Count);
    PingWrites writes(db);
    const QDateTime passTime(QDate(2024, 1, 15), QTime(10, 0, 0));
    Clock::setNow(passTime);
    const double fastTime = toDayCount(passTime);
    const double slowTime = toDayCount(passTime.addSecs(1));
    PulsarSettings::Pace fast = parallel();
    fast.rate = 2000;
    PulsarSettings::Pace slow = parallel();
    slow.rate = 500;
    std::future<void> one = startServer(inventory, fastTime, fast);
    std::future<void> other = startServer(inventory, slowTime, slow);
    one.get();
    other.get();
    EXPECT_EQ(writes.at(fastTime) + writes.at(slowTime), Count);
    EXPECT_GT(writes.at(fastTime), 2 * writes.at(slowTime));
    EXPECT_GT(writes.at(slowTime), 0);
}

// Two servers of the same speed, one at a time each, on devices of which the first few answer at
// once and the rest never do: the pace of the quick ones says nothing of the others. The second
// server starts once the first has claimed the quick ones, and still finds a fair share left:
// neither takes nearly everything while the other is idle. On SQLite only: the servers' namespace
// cannot reach a PostgreSQL on the machine's loopback, and the size of a claim does not depend on
// the engine.
TEST(PingPassTest, EqualServersShareDevicesWhoseQuickAnswersCameFirst)
{
    SKIP_UNLESS_NAMESPACES();
    const SilentPeer network(QStringLiteral("10.209.0"));
    const struct ClockReset {
        ~ClockReset() { Clock::reset(); }
    } clockReset;
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    constexpr int Quick = 10;
    constexpr int Silent = 40;
    db.inTransaction(
        [&] {
            for (int i = 0; i < Quick + Silent; ++i)
                Devices::insert(
                    db, Device {i < Quick ? QStringLiteral("10.209.0.1") : QStringLiteral("10.209.0.2")});
        },
        QStringLiteral("filling the inventory"));
    PingWrites writes(db);
    const QDateTime passTime(QDate(2024, 1, 15), QTime(10, 0, 0));
    Clock::setNow(passTime);
    const double firstTime = toDayCount(passTime);
    const double secondTime = toDayCount(passTime.addSecs(1));
    const auto server = [&](double pingTime) {
        return network.here.start([connectionString = inventory.connectionString(), pingTime] {
            DbConnection own;
            own.setConnectionString(connectionString);
            own.open();
            PassRun(own).run(pingTime, PulsarSettings::Pace());
        });
    };
    std::future<void> first = server(firstTime);
    // The second starts once the first has claimed its answering devices, whether or not it did.
    (void)QTest::qWaitFor(
        [&] {
            return Devices::count(
                       db, QStringLiteral("select count(*) from AssetList where NextPing is not null"))
                >= Quick;
        },
        10000);
    std::future<void> second = server(secondTime);
    first.get();
    second.get();
    EXPECT_EQ(writes.at(firstTime) + writes.at(secondTime), Quick + Silent);
    EXPECT_GE(writes.at(secondTime), Silent / 4) << "the first server took " << writes.at(firstTime);
}

// A server dies with devices claimed (no word to anyone): the other server passes them over while
// their lease runs, and takes them in its first pass after it, writing every device once.
TEST_P(SharedInventoryTest, DevicesOfADeadServerAreTakenOverWhenTheirLeaseEnds)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    constexpr int Count = 20;
    constexpr int Claimed = 8;
    fill(db, Count);
    PingWrites writes(db);
    const QDateTime passTime(QDate(2024, 1, 15), QTime(10, 0, 0));
    Clock::setNow(passTime);
    const double leaseEnd = addSeconds(toDayCount(passTime), 30);
    std::vector<DueClaims::Device> held;
    {
        DbConnection dead;
        dead.setConnectionString(inventory.connectionString());
        dead.open();
        held = DueClaims(dead).claim(toDayCount(passTime), Claimed, leaseEnd);
    }
    ASSERT_EQ(held.size(), std::size_t(Claimed));

    const struct {
        int seconds;
        int written;
    } passes[] = {{15, Count - Claimed}, {29, 0}, {31, Claimed}, {60, 0}};
    for (const auto& pass : passes) {
        SCOPED_TRACE(pass.seconds);
        Clock::setNow(passTime.addSecs(pass.seconds));
        PassRun(db).run(nowDayCount(), PulsarSettings::Pace());
        EXPECT_EQ(writes.at(nowDayCount()), pass.written);
        if (pass.seconds < 30) {
            for (const DueClaims::Device& device : held)
                EXPECT_EQ(Devices::read(db, int(device.key)).nextPing.toDouble(), leaseEnd);
        }
    }
    const QHash<qint64, int> perDevice = writes.perDevice();
    EXPECT_EQ(perDevice.size(), Count);
    EXPECT_EQ(std::count(perDevice.cbegin(), perDevice.cend(), 1), Count);
}

// A server that still holds devices when their lease nears its end renews it, and gives back
// what it never tried; a device written meanwhile, or taken by another server after the lease,
// is left alone by both.
TEST_P(SharedInventoryTest, LeasesOfDevicesStillHeldAreRenewedThenGivenBack)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    fill(db, 3);
    const QDateTime passTime(QDate(2024, 1, 15), QTime(10, 0, 0));
    const auto at = [&](int seconds) { return toDayCount(passTime.addSecs(seconds)); };
    DueClaims claims(db);
    const std::vector<DueClaims::Device> held = claims.claim(at(0), 3, at(30));
    ASSERT_EQ(held.size(), std::size_t(3));
    const int written = int(held[0].key);
    const int takenOver = int(held[1].key);
    const int kept = int(held[2].key);
    claims.settle(written);
    Devices::setNextPing(db, written, at(60));
    Devices::setNextPing(db, takenOver, at(99));

    // Fifteen seconds or more before its end a lease is left as it is.
    claims.renew(at(10), 30);
    EXPECT_EQ(Devices::read(db, kept).nextPing.toDouble(), at(30));
    claims.renew(at(20), 30);
    EXPECT_EQ(Devices::read(db, kept).nextPing.toDouble(), addSeconds(at(20), 30));
    claims.release();
    EXPECT_TRUE(Devices::read(db, kept).nextPing.isNull());
    EXPECT_EQ(Devices::read(db, written).nextPing.toDouble(), at(60));
    EXPECT_EQ(Devices::read(db, takenOver).nextPing.toDouble(), at(99));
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
            pass.run(nowDayCount(), i < ParallelPasses ? parallel() : PulsarSettings::Pace());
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
        pass.run(nowDayCount(), PulsarSettings::Pace());
        EXPECT_EQ(Devices::checkTriedAnswered(db, keys), 1);
    }
    EXPECT_EQ(pass.statuses, QStringList());
    EXPECT_EQ(pass.details.filter(QStringLiteral("Latency history is off")).size(), 1)
        << pass.details.join(u'|').toStdString();
    EXPECT_FALSE(LatencyHistory::exists(db));
}

// Hours older than the hourly days are folded into days after a pass that ran its course, not
// after one that was ended early, and not while they are younger than the days set.
TEST(PingPassTest, OldHoursAreFoldedAfterAPassThatRanItsCourse)
{
    const struct {
        int interruptAfter;
        int hourlyDays;
        bool folded;
    } cases[] = {{-1, 14, true}, {0, 14, false}, {-1, 30, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.interruptAfter << " " << c.hourlyDays);
        TempInventory inventory(DbEngine::SQLite);
        DbConnection& db = inventory.connection();
        const int key = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
        // Three hours of one UTC day, twenty days ago, whatever the hour of the run.
        const qint64 old = (LatencyHistory::hourOf(Clock::now()) / 24 - 20) * 24;
        for (qint64 hour = old; hour < old + 3; ++hour)
            db.execute(HistoryRows::inserting(db,
                           QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent, Answered, SumMs) "
                                          "values (?, ?, 4, 4, 2)")),
                {key, hour});
        PassRun pass(db);
        pass.setHistoryDays(c.hourlyDays, 400);
        pass.run(nowDayCount(), PulsarSettings::Pace(), c.interruptAfter);
        EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from PingDays")), c.folded ? 1 : 0);
        EXPECT_EQ(Devices::count(db, QStringLiteral("select sum(Sent) from PingDays")), c.folded ? 12 : 0);
        EXPECT_EQ(Devices::count(
                      db, QStringLiteral("select count(*) from PingHours where UtcHour < %1").arg(old + 3)),
            c.folded ? 0 : 3);
    }
}

} // namespace
