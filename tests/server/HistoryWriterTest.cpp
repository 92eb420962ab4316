// The latency history as HistoryWriter keeps it, on SQLite (an upsert a row) and on PostgreSQL
// (arrays of rows): later batches of an hour add to it, old hours are folded into days (or, without
// the day table, removed) in slices, old days go.
#include "server/HistoryWriter.h"

#include "inventory/DayCount.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "tests/support/Devices.h"
#include "tests/support/HistoryRows.h"
#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

#include <QDateTime>
#include <QDeadlineTimer>

#include <map>
#include <memory>
#include <optional>
#include <thread>

namespace
{

class HistoryWriterTest : public ::testing::TestWithParam<DbEngine>
{
};

INSTANTIATE_TEST_SUITE_P(
    Engines, HistoryWriterTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

struct HourRow {
    qint64 sent = 0;
    qint64 answered = 0;
    QVariant minMs, sumMs, maxMs;
};

HourRow readHour(DbConnection& db, qint64 key, qint64 hour)
{
    DbRows rows = db.run(QStringLiteral("select Sent, Answered, MinMs, SumMs, MaxMs from PingHours "
                                        "where DeviceID = ? and UtcHour = ?"),
        {key, hour});
    if (!rows.next())
        return {-1, -1, {}, {}, {}};
    return {
        rows.value(0).toLongLong(), rows.value(1).toLongLong(), rows.value(2), rows.value(3), rows.value(4)};
}

double lastRoundTrip(DbConnection& db, qint64 key, qint64 hour)
{
    DbRows rows = db.run(
        QStringLiteral("select LastMs from PingHours where DeviceID = ? and UtcHour = ?"), {key, hour});
    return rows.next() ? rows.value(0).toDouble() : -1;
}

// A day count at the given hour from now (negative: earlier).
double hoursFromNow(double hours)
{
    return toDayCount(QDateTime::currentDateTime().addSecs(qint64(hours * 3600)));
}

} // namespace

// Two batches of one hour and one of the next: counts add up, the shortest and longest time stay,
// an hour that had no answer yet takes the first one's time, the last answer is the device's last.
TEST_P(HistoryWriterTest, BatchesOfAnHourAddUp)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const qint64 a = Devices::insert(db, {QStringLiteral("127.0.0.1")});
    const qint64 b = Devices::insert(db, {QStringLiteral("127.0.0.2")});
    // Two passes a minute apart in the middle of an hour, and one an hour later.
    const QDateTime hourStart
        = LatencyHistory::hourStart(LatencyHistory::hourOf(QDateTime::currentDateTime()));
    const double first = toDayCount(hourStart.addSecs(600));
    const double second = toDayCount(hourStart.addSecs(660));
    const double later = toDayCount(hourStart.addSecs(4200));
    const qint64 hour = LatencyHistory::hourOf(hourStart);

    HistoryWriter writer(db, [](const QString&) {});
    const auto batch
        = [&](double pingTime, const std::vector<std::pair<qint64, std::optional<double>>>& attempts) {
              writer.begin(pingTime);
              for (const auto& [key, roundTrip] : attempts)
                  writer.add(key, roundTrip);
              writer.write();
              writer.clear();
          };
    // Enough devices besides for whole statements of many rows, each written twice.
    std::vector<std::pair<qint64, std::optional<double>>> many;
    for (qint64 key = 1000; key < 1250; ++key)
        many.emplace_back(key, key % 2 ? std::optional(double(key)) : std::nullopt);
    many.insert(many.end(), {{a, 5.25}, {a, std::nullopt}, {b, std::nullopt}});
    batch(first, many);
    many.resize(250);
    many.insert(many.end(), {{a, 3.5}, {a, 9.0}, {b, 7.125}});
    batch(second, many);
    batch(later, {{a, 1.0}});

    const HourRow rowA = readHour(db, a, hour);
    EXPECT_EQ(rowA.sent, 4);
    EXPECT_EQ(rowA.answered, 3);
    EXPECT_DOUBLE_EQ(rowA.minMs.toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(rowA.sumMs.toDouble(), 17.75);
    EXPECT_DOUBLE_EQ(rowA.maxMs.toDouble(), 9.0);
    const HourRow rowB = readHour(db, b, hour);
    EXPECT_EQ(rowB.sent, 2);
    EXPECT_EQ(rowB.answered, 1);
    EXPECT_DOUBLE_EQ(rowB.minMs.toDouble(), 7.125);
    EXPECT_DOUBLE_EQ(rowB.maxMs.toDouble(), 7.125);
    for (const qint64 key : {1000, 1001, 1249}) {
        const HourRow row = readHour(db, key, hour);
        EXPECT_EQ(row.sent, 2) << key;
        EXPECT_EQ(row.answered, key % 2 ? 2 : 0) << key;
        EXPECT_EQ(row.maxMs.isNull(), key % 2 == 0) << key;
    }
    const HourRow nextA = readHour(db, a, hour + 1);
    EXPECT_EQ(nextA.sent, 1);
    EXPECT_DOUBLE_EQ(nextA.maxMs.toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(lastRoundTrip(db, a, hour), 9.0);
    EXPECT_DOUBLE_EQ(lastRoundTrip(db, a, hour + 1), 1.0);
    EXPECT_DOUBLE_EQ(lastRoundTrip(db, b, hour), 7.125);
}

// Without the day table (an inventory upgraded by an earlier version) hours older than the kept
// days go, a batch at a time, and nothing younger: the first clean-up removes at least a batch, a
// few more remove the rest.
TEST_P(HistoryWriterTest, WithoutDaysCleanUpRemovesOnlyWhatIsOlderThanTheKeptDays)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    db.execute(QStringLiteral("drop table PingDays"));
    const double now = hoursFromNow(0);
    const qint64 hour = LatencyHistory::hourOf(fromDayCount(now));
    const qint64 firstKept = hour - LatencyHistory::KeptDays * 24;
    constexpr int Old = HistoryWriter::PruneRows * 2 + 500;
    constexpr int Kept = 300;
    db.inTransaction(
        [&] {
            for (int i = 0; i < Old; ++i)
                db.execute(
                    HistoryRows::inserting(db,
                        QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent) values (?, ?, 1)")),
                    {i % 50 + 1, firstKept - 1 - i / 50});
            for (int i = 0; i < Kept; ++i)
                db.execute(
                    HistoryRows::inserting(db,
                        QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent) values (?, ?, 1)")),
                    {i % 50 + 1, firstKept + i / 50});
        },
        QStringLiteral("the history"));

    HistoryWriter writer(db, [](const QString&) {});
    writer.begin(now);
    EXPECT_GE(writer.prune(), HistoryWriter::PruneRows);
    for (int pass = 0;
         pass < 10 && Devices::count(db, QStringLiteral("select count(*) from PingHours")) > Kept; ++pass)
        writer.prune();
    EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from PingHours")), Kept);
    EXPECT_EQ(Devices::count(
                  db, QStringLiteral("select count(*) from PingHours where UtcHour < %1").arg(firstKept)),
        0);

    // Once an hour's clean-up is done, its later passes leave the table alone; the next hour's
    // first pass removes what has grown old since (the oldest kept hour, 50 rows, and one more).
    db.execute(HistoryRows::inserting(
                   db, QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent) values (99, ?, 1)")),
        {firstKept - 1});
    EXPECT_EQ(writer.prune(), 0);
    writer.begin(addSeconds(now, 3600));
    EXPECT_EQ(writer.prune(), 51);
}

namespace
{

// A device's day as its hours add it up.
struct Day {
    qint64 sent = 0;
    qint64 answered = 0;
    std::optional<double> minMs;
    double sumMs = 0;
    std::optional<double> maxMs;
};
// By device and UTC day.
using Days = std::map<std::pair<qint64, qint64>, Day>;

QString text(const QVariant& value)
{
    return value.isNull() ? QStringLiteral("null") : QString::number(value.toDouble(), 'g', 17);
}

QString text(const std::optional<double>& value)
{
    return value ? QString::number(*value, 'g', 17) : QStringLiteral("null");
}

QStringList Lines(const Days& days)
{
    QStringList lines;
    for (const auto& [at, day] : days)
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(at.first)
                     .arg(at.second)
                     .arg(day.sent)
                     .arg(day.answered)
                     .arg(text(day.minMs), text(std::optional(day.sumMs)), text(day.maxMs));
    return lines;
}

QStringList Lines(DbRows rows, const std::function<qint64(DbRows&)>& key)
{
    QStringList lines;
    while (rows.next())
        lines << QStringLiteral("%1 %2 %3 %4 %5 %6 %7")
                     .arg(key(rows))
                     .arg(rows.value(0).toLongLong())
                     .arg(rows.value(1).toLongLong())
                     .arg(rows.value(2).toLongLong())
                     .arg(text(rows.value(3)), text(rows.value(4)), text(rows.value(5)));
    return lines;
}

// The day rows as stored.
QStringList storedDays(DbConnection& db)
{
    return Lines(db.run(QStringLiteral("select UtcDay, Sent, Answered, MinMs, SumMs, MaxMs, DeviceID from "
                                       "PingDays order by DeviceID, UtcDay")),
        [](DbRows& rows) { return rows.value(6).toLongLong(); });
}

// The days of the devices as the client reads them: day rows and hours not folded yet added up.
QStringList readDays(DbConnection& db, const QList<qint64>& keys, qint64 fromDay)
{
    QStringList lines;
    for (const qint64 key : keys) {
        const SqlStatement statement = LatencyHistory::selectDays(key, fromDay, true);
        lines << Lines(db.run(statement.text, statement.values), [key](DbRows&) { return key; });
    }
    return lines;
}

int hoursBefore(DbConnection& db, qint64 hour)
{
    return Devices::count(db, QStringLiteral("select count(*) from PingHours where UtcHour < %1").arg(hour));
}

// Passes over the hours from fromHour to toHour through the server's writer, three requests a
// device and hour, answered in times that add up exactly; adds them to days.
void writePasses(DbConnection& db, const QList<qint64>& keys, qint64 fromHour, qint64 toHour, Days& days)
{
    HistoryWriter writer(db, [](const QString&) {});
    for (qint64 hour = fromHour; hour < toHour; ++hour) {
        writer.begin(toDayCount(LatencyHistory::hourStart(hour).addSecs(60)));
        for (const qint64 key : keys) {
            Day& day = days[{key, LatencyHistory::dayOf(hour)}];
            for (qint64 request = 0; request < 3; ++request) {
                const std::optional<double> ms = (key + hour + request) % 4 == 0
                    ? std::nullopt
                    : std::optional(0.25 * double((key * 7 + hour * 3 + request) % 40 + 1));
                writer.add(key, ms);
                ++day.sent;
                if (!ms)
                    continue;
                ++day.answered;
                day.sumMs += *ms;
                day.minMs = std::min(day.minMs.value_or(*ms), *ms);
                day.maxMs = std::max(day.maxMs.value_or(*ms), *ms);
            }
        }
        writer.write();
        writer.clear();
    }
}

// The UTC day of a day count.
qint64 dayOf(double dayCount)
{
    return LatencyHistory::dayOf(LatencyHistory::hourOf(fromDayCount(dayCount)));
}

// The days before the day given.
Days before(const Days& days, qint64 day)
{
    Days before;
    for (const auto& [at, sum] : days)
        if (at.second < day)
            before.emplace(at, sum);
    return before;
}

// Prunes until no hour before the one given is left, or a bound of rounds (a hang) is reached.
void pruneUntilFolded(HistoryWriter& writer, DbConnection& db, qint64 foldBefore)
{
    for (int round = 0; round < 200 && hoursBefore(db, foldBefore) > 0; ++round)
        writer.prune();
}

// An inventory of the fold tests, the time of their passes and its UTC day.
class HistoryFoldTest : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
        inventory = std::make_unique<TempInventory>(GetParam());
    }

    DbConnection& db() { return inventory->connection(); }

    std::unique_ptr<TempInventory> inventory;
    const qint64 today = dayOf(hoursFromNow(0));
    // Noon of that UTC day, so that a pass an hour later is of the same day at any hour of the run.
    const double now = toDayCount(LatencyHistory::hourStart(LatencyHistory::firstHourOf(today) + 12));
};

INSTANTIATE_TEST_SUITE_P(
    Engines, HistoryFoldTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

} // namespace

// Hours older than the hourly days become one row per device and UTC day that equals their sums,
// minima and maxima; the hours of the last hourly days stay; hours that come late to a folded day
// add to its row; days older than the daily days go, and nothing younger.
TEST_P(HistoryFoldTest, OldHoursFoldIntoDaysThatAddThemUp)
{
    DbConnection& db = this->db();
    // Devices in three slices of keys; four days, the last of them within the hourly week.
    const QList<qint64> keys {1, 2, HistoryFolder::SliceKeys + 1, 3 * HistoryFolder::SliceKeys + 8};
    Days days;
    writePasses(
        db, keys, LatencyHistory::firstHourOf(today - 10), LatencyHistory::firstHourOf(today - 6), days);
    const QString insertDay = HistoryRows::inserting(db,
        QStringLiteral("insert into PingDays (DeviceID, UtcDay, Sent, Answered, MinMs, "
                       "SumMs, MaxMs) values (?, ?, 4, 4, 1, 4, 1)"));
    db.execute(insertDay, {keys[0], today - 31});
    db.execute(insertDay, {keys[0], today - 30});
    days[{keys[0], today - 30}] = {4, 4, 1.0, 4.0, 1.0};

    HistoryWriter writer(db, [](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    writer.setKept(7, 30);
    writer.begin(now);
    ASSERT_TRUE(writer.folding());
    const qint64 kept = LatencyHistory::firstHourOf(today - 7);
    pruneUntilFolded(writer, db, kept);
    EXPECT_EQ(hoursBefore(db, kept), 0);
    EXPECT_EQ(storedDays(db), Lines(before(days, today - 7)));
    EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from PingHours")), keys.size() * 24);

    // A late hour of a folded day, folded in the next hour's clean-up.
    const qint64 late = LatencyHistory::firstHourOf(today - 9) + 5;
    writePasses(db, {keys[1]}, late, late + 1, days);
    writer.begin(addSeconds(now, 3600));
    pruneUntilFolded(writer, db, kept);
    EXPECT_EQ(storedDays(db), Lines(before(days, today - 7)));
}

// A fold cut off inside its transaction (after its first statement) leaves the hours of its slice
// as they were and no day counted twice; the next clean-up completes it.
TEST_P(HistoryFoldTest, AFoldCutOffHalfWayIsCompletedByTheNext)
{
    DbConnection& db = this->db();
    const QList<qint64> keys {3, HistoryFolder::SliceKeys + 3};
    Days days;
    writePasses(
        db, keys, LatencyHistory::firstHourOf(today - 9), LatencyHistory::firstHourOf(today - 7), days);

    QStringList told;
    HistoryWriter writer(db, [&told](const QString& text) { told << text; });
    writer.setKept(7, 30);
    int slices = 0;
    writer.folder().setBetweenStatements([&slices] {
        if (++slices == 2)
            throw DbError(QStringLiteral("cut off"));
    });
    writer.begin(now);
    writer.prune();
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("cut off"))) << told.first().toStdString();
    // One slice folded, the one cut off not: both read as they were written.
    EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from PingDays")), 1);
    EXPECT_EQ(hoursBefore(db, LatencyHistory::firstHourOf(today - 7)), 3 * 24);
    EXPECT_EQ(readDays(db, keys, today - 9), Lines(days));

    writer.folder().setBetweenStatements({});
    pruneUntilFolded(writer, db, LatencyHistory::firstHourOf(today - 7));
    EXPECT_EQ(told.size(), 1);
    EXPECT_EQ(storedDays(db), Lines(days));
}

namespace
{

// Waits until a statement of another connection waits for a lock (PostgreSQL), for at most a
// minute: a hang, not a speed.
bool someoneWaitsForALock(const QString& connectionString)
{
    DbConnection watcher;
    watcher.setConnectionString(connectionString);
    watcher.open();
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired())
        if (Devices::count(watcher,
                QStringLiteral("select count(*) from pg_stat_activity where wait_event_type = 'Lock' "
                               "and datname = current_database()"))
            > 0)
            return true;
    return false;
}

} // namespace

// Two servers on one inventory fold the same backlog at once: each day is folded once. On
// PostgreSQL the second one's fold is made to meet the first one's transaction on the same slice.
TEST_P(HistoryFoldTest, TwoServersFoldEachDayOnce)
{
    DbConnection& db = this->db();
    QList<qint64> keys;
    for (qint64 key = 1; key <= 3 * HistoryFolder::SliceKeys; key += 3)
        keys << key;
    Days days;
    writePasses(
        db, keys, LatencyHistory::firstHourOf(today - 12), LatencyHistory::firstHourOf(today - 7), days);
    const qint64 kept = LatencyHistory::firstHourOf(today - 7);

    QStringList toldOther;
    const auto other = [&] {
        DbConnection connection;
        connection.setConnectionString(inventory->connectionString());
        connection.open();
        HistoryWriter writer(connection, [&toldOther](const QString& text) { toldOther << text; });
        writer.setKept(7, 30);
        writer.begin(now);
        pruneUntilFolded(writer, connection, kept);
    };
    std::thread second;
    HistoryWriter first(db, [](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    first.setKept(7, 30);
    first.folder().setBetweenStatements([&] {
        if (second.joinable())
            return;
        second = std::thread(other);
        if (GetParam() == DbEngine::PostgreSQL) {
            EXPECT_TRUE(someoneWaitsForALock(inventory->connectionString()));
        }
    });
    first.begin(now);
    pruneUntilFolded(first, db, kept);
    ASSERT_TRUE(second.joinable());
    second.join();
    // SQLite's second server may give up waiting for the lock; it says so, and nothing is lost.
    for (const QString& text : toldOther) {
        EXPECT_TRUE(text.contains(QStringLiteral("lock"))) << text.toStdString();
    }
    EXPECT_EQ(hoursBefore(db, kept), 0);
    EXPECT_EQ(storedDays(db), Lines(days));
}

namespace
{

// The days of PingHours's day partitions that exist.
QList<qint64> partitionsOf(DbConnection& db, qint64 fromDay, qint64 toDay)
{
    QList<qint64> days;
    for (qint64 day = fromDay; day <= toDay; ++day)
        if (db.listsTable(QStringLiteral("PingHourRows_D%1").arg(day)))
            days << day;
    return days;
}

} // namespace

// PostgreSQL: the writer makes the partitions of its day and the next three as its clock reaches
// them, its hours go there and not to the default partition; the days that are over are packed
// and their partitions dropped, the old ones folded, and the hours kept read as before.
TEST(HistoryPartitions, MadeAheadAndDroppedOnceFolded)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
    TempInventory inventory(DbEngine::PostgreSQL);
    DbConnection& db = inventory.connection();
    const qint64 today = dayOf(hoursFromNow(0));
    const QList<qint64> keys {5, HistoryFolder::SliceKeys + 5};
    Days days;
    writePasses(
        db, keys, LatencyHistory::firstHourOf(today - 9), LatencyHistory::firstHourOf(today - 6), days);
    EXPECT_EQ(partitionsOf(db, today - 12, today - 1),
        (QList<qint64> {today - 9, today - 8, today - 7, today - 6, today - 5, today - 4}));
    EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from PingHourRows_Default")), 0);

    HistoryWriter writer(db, [](const QString& text) { ADD_FAILURE() << text.toStdString(); });
    writer.setKept(7, 30);
    writer.begin(hoursFromNow(0));
    // A pass packs one day that is over; the days of the partitions made ahead are over too.
    for (int round = 0; round < 20; ++round)
        writer.prune();
    EXPECT_EQ(
        partitionsOf(db, today - 12, today + 5), (QList<qint64> {today, today + 1, today + 2, today + 3}));
    EXPECT_EQ(storedDays(db), Lines(before(days, today - 7)));
    EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from PingHours")), keys.size() * 24);
}

// PostgreSQL: a second server makes the same partition at the same moment; the one that comes
// second finds it made and goes on.
TEST(HistoryPartitions, ASecondServerMakingTheSamePartitionIsNoFailure)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
    TempInventory inventory(DbEngine::PostgreSQL);
    DbConnection& db = inventory.connection();
    const qint64 day = dayOf(hoursFromNow(0)) + 30;
    std::thread second;
    QStringList failures;
    db.inTransaction(
        [&] {
            LatencyHistory::createPartitions(db, day, day);
            second = std::thread([&] {
                DbConnection other;
                other.setConnectionString(inventory.connectionString());
                other.open();
                try {
                    LatencyHistory::createPartitions(other, day, day);
                } catch (const DbError& error) {
                    failures << QString::fromUtf8(error.what());
                }
            });
            EXPECT_TRUE(someoneWaitsForALock(inventory.connectionString()));
        },
        QStringLiteral("making a partition"));
    second.join();
    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(partitionsOf(db, day, day), QList<qint64> {day});
}

namespace
{

// Every hour as PingHours reads it, a line each.
QStringList storedHours(DbConnection& db)
{
    DbRows rows
        = db.run(QStringLiteral("select DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs, LastMs "
                                "from PingHours order by DeviceID, UtcHour"));
    QStringList lines;
    while (rows.next()) {
        QStringList fields;
        for (int column = 0; column < 8; ++column)
            fields << (rows.isNull(column) ? QStringLiteral("null") : rows.value(column).toString());
        lines << fields.join(u' ');
    }
    return lines;
}

// The last round trip of each device with hours as the device list reads it, a line each.
QStringList listedRoundTrips(DbConnection& db, LatencyHistory::RoundTrips where)
{
    DbRows rows = db.run(QStringLiteral("with AssetList(AutoInc) as (select distinct DeviceID from PingHours) "
                                        "select AutoInc, %1 from AssetList order by AutoInc")
                             .arg(LatencyHistory::roundTripColumn(where)));
    QStringList lines;
    while (rows.next())
        lines << rows.value(0).toString() + u' '
                + (rows.isNull(1) ? QStringLiteral("null") : rows.value(1).toString());
    return lines;
}

} // namespace

// PostgreSQL: a day that is over is packed into a row per device and its partition dropped, and
// every hour reads through PingHours as before (an hour without an answer keeps its empty times,
// an hour without a row stays without one). A pack that cannot finish (its partition held by
// another transaction) leaves the day as it was; a second server packing the same day at the same
// moment finds it packed.
TEST(HistoryPartitions, PackingADayKeepsEveryHourAndIsAllOrNothing)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
    TempInventory inventory(DbEngine::PostgreSQL);
    DbConnection& db = inventory.connection();
    const qint64 today = dayOf(hoursFromNow(0));
    Days days;
    // From the sixth hour of the day before yesterday to the sixth of yesterday.
    writePasses(db, {3, HistoryFolder::SliceKeys + 3}, LatencyHistory::firstHourOf(today - 2) + 5,
        LatencyHistory::firstHourOf(today - 1) + 5, days);
    // And a device that never answers, in one hour.
    HistoryWriter silent(db, [](const QString&) {});
    silent.begin(
        toDayCount(LatencyHistory::hourStart(LatencyHistory::firstHourOf(today - 2) + 7).addSecs(60)));
    silent.add(5, std::nullopt);
    silent.write();
    const QStringList hours = storedHours(db);
    ASSERT_EQ(hours.size(), 2 * 24 + 1);
    ASSERT_TRUE(hours.contains(
        QStringLiteral("5 %1 1 0 null 0 null null").arg(LatencyHistory::firstHourOf(today - 2) + 7)))
        << hours.join(u'\n').toStdString();
    // Through the view, as an earlier layout's list reads them: the device that never answered has
    // none.
    const QStringList roundTrips = listedRoundTrips(db, LatencyHistory::RoundTrips::Hours);
    ASSERT_EQ(roundTrips.size(), 3);
    EXPECT_EQ(roundTrips.value(1), QStringLiteral("5 null"));
    EXPECT_EQ(listedRoundTrips(db, LatencyHistory::RoundTrips::PackedHours), roundTrips);

    DbConnection other;
    other.setConnectionString(inventory.connectionString());
    other.open();
    other.inTransaction(
        [&] {
            other.execute(QStringLiteral("lock table PingHourRows_D%1 in share mode").arg(today - 2));
            EXPECT_THROW(LatencyHistory::packDayBefore(db, today), DbError);
        },
        QStringLiteral("holding a partition"));
    EXPECT_EQ(partitionsOf(db, today - 2, today - 1), (QList<qint64> {today - 2, today - 1}));
    EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from PingHourDays")), 0);
    EXPECT_EQ(storedHours(db), hours);

    std::thread second;
    std::optional<qint64> packedBySecond;
    QStringList failures;
    db.inTransaction(
        [&] {
            EXPECT_EQ(LatencyHistory::packDayBefore(db, today), today - 2);
            second = std::thread([&] {
                DbConnection another;
                another.setConnectionString(inventory.connectionString());
                another.open();
                try {
                    packedBySecond = LatencyHistory::packDayBefore(another, today);
                } catch (const DbError& error) {
                    failures << QString::fromUtf8(error.what());
                }
            });
            EXPECT_TRUE(someoneWaitsForALock(inventory.connectionString()));
        },
        QStringLiteral("packing a day"));
    second.join();
    EXPECT_EQ(failures, QStringList());
    EXPECT_EQ(packedBySecond, today - 2);
    EXPECT_EQ(LatencyHistory::packDayBefore(db, today), today - 1);
    EXPECT_EQ(LatencyHistory::packDayBefore(db, today), std::nullopt);
    EXPECT_EQ(partitionsOf(db, today - 2, today - 1), QList<qint64>());
    EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from PingHourDays")), 2 * 2 + 1);
    EXPECT_EQ(storedHours(db), hours);
    // The device list reads the last round trips of packed days without the view, and alike.
    EXPECT_EQ(listedRoundTrips(db, LatencyHistory::RoundTrips::PackedHours), roundTrips);
}

// An inventory made before the history: nothing is written, the pass's rows go as before, and the
// operator is told once, not at every pass.
TEST_P(HistoryWriterTest, WithoutTheTablesNothingIsWrittenAndThatIsSaidOnce)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam(), TempInventory::Contents::EarlierTables);
    DbConnection& db = inventory.connection();
    const qint64 key = Devices::insert(db, {QStringLiteral("127.0.0.1")});
    QStringList told;
    HistoryWriter writer(db, [&told](const QString& text) { told << text; });
    for (int pass = 0; pass < 3; ++pass) {
        writer.begin(hoursFromNow(0));
        writer.add(key, 1.0);
        writer.write();
        writer.clear();
        EXPECT_EQ(writer.prune(), 0);
    }
    EXPECT_FALSE(writer.enabled());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(QStringLiteral("vigilo-admin upgrade"))) << told.first().toStdString();
    EXPECT_FALSE(LatencyHistory::exists(db));
}

// A role that may not use the table is told so, and not sent to add a table that is there.
TEST(HistoryWriterRights, ARoleWithoutRightsOnTheTableIsToldSo)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
    TempInventory inventory(DbEngine::PostgreSQL);
    DbConnection& db = inventory.connection();
    const qint64 key = Devices::insert(db, {QStringLiteral("127.0.0.1")});
    // The owner takes its own rights away, as a role that was never granted them has none.
    db.execute(QStringLiteral("revoke all on PingHours from current_user"));
    QStringList told;
    HistoryWriter writer(db, [&told](const QString& text) { told << text; });
    writer.begin(hoursFromNow(0));
    writer.add(key, 1.0);
    writer.write();
    EXPECT_FALSE(writer.enabled());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(
        QStringLiteral("has the table PingHours, but the role \"vigilo\" may not read or write it")))
        << told.first().toStdString();
}

// A role that may use the hours but not the days is told so once, and its server keeps the hours
// as before instead of folding them.
TEST(HistoryWriterRights, ARoleWithoutRightsOnTheDaysKeepsHours)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
    TempInventory inventory(DbEngine::PostgreSQL);
    DbConnection& db = inventory.connection();
    db.execute(QStringLiteral("revoke all on PingDays from current_user"));
    const qint64 old = LatencyHistory::hourOf(fromDayCount(hoursFromNow(0))) - 30 * 24;
    db.execute(HistoryRows::inserting(
                   db, QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent) values (1, ?, 1)")),
        {old});
    QStringList told;
    HistoryWriter writer(db, [&told](const QString& text) { told << text; });
    for (int pass = 0; pass < 2; ++pass) {
        writer.begin(hoursFromNow(0));
        writer.prune();
    }
    EXPECT_TRUE(writer.enabled());
    EXPECT_FALSE(writer.folding());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(
        QStringLiteral("has the table PingDays, but the role \"vigilo\" may not read or write it")))
        << told.first().toStdString();
    EXPECT_TRUE(told.first().endsWith(QStringLiteral("hours are kept 90 days instead")))
        << told.first().toStdString();
    EXPECT_EQ(hoursBefore(db, old + 1), 1);
}
