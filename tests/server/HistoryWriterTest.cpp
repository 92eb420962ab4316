// The latency history as HistoryWriter keeps it, on SQLite (an upsert a row) and on PostgreSQL
// (arrays of rows): later batches of an hour add to it, old hours go in batches.
#include "server/HistoryWriter.h"

#include "inventory/DayCount.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "tests/support/Devices.h"
#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

#include <QDateTime>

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

HourRow ReadHour(DbConnection& db, qint64 key, qint64 hour)
{
    DbRows rows = db.run(QStringLiteral("select Sent, Answered, MinMs, SumMs, MaxMs from PingHours "
                                        "where DeviceID = ? and UtcHour = ?"),
        {key, hour});
    if (!rows.next())
        return {-1, -1, {}, {}, {}};
    return {
        rows.value(0).toLongLong(), rows.value(1).toLongLong(), rows.value(2), rows.value(3), rows.value(4)};
}

double LastRoundTrip(DbConnection& db, qint64 key, qint64 hour)
{
    DbRows rows = db.run(
        QStringLiteral("select LastMs from PingHours where DeviceID = ? and UtcHour = ?"), {key, hour});
    return rows.next() ? rows.value(0).toDouble() : -1;
}

// A day count at the given hour from now (negative: earlier).
double HoursFromNow(double hours)
{
    return ToDayCount(QDateTime::currentDateTime().addSecs(qint64(hours * 3600)));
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
    const double first = ToDayCount(hourStart.addSecs(600));
    const double second = ToDayCount(hourStart.addSecs(660));
    const double later = ToDayCount(hourStart.addSecs(4200));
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

    const HourRow rowA = ReadHour(db, a, hour);
    EXPECT_EQ(rowA.sent, 4);
    EXPECT_EQ(rowA.answered, 3);
    EXPECT_DOUBLE_EQ(rowA.minMs.toDouble(), 3.5);
    EXPECT_DOUBLE_EQ(rowA.sumMs.toDouble(), 17.75);
    EXPECT_DOUBLE_EQ(rowA.maxMs.toDouble(), 9.0);
    const HourRow rowB = ReadHour(db, b, hour);
    EXPECT_EQ(rowB.sent, 2);
    EXPECT_EQ(rowB.answered, 1);
    EXPECT_DOUBLE_EQ(rowB.minMs.toDouble(), 7.125);
    EXPECT_DOUBLE_EQ(rowB.maxMs.toDouble(), 7.125);
    for (const qint64 key : {1000, 1001, 1249}) {
        const HourRow row = ReadHour(db, key, hour);
        EXPECT_EQ(row.sent, 2) << key;
        EXPECT_EQ(row.answered, key % 2 ? 2 : 0) << key;
        EXPECT_EQ(row.maxMs.isNull(), key % 2 == 0) << key;
    }
    const HourRow nextA = ReadHour(db, a, hour + 1);
    EXPECT_EQ(nextA.sent, 1);
    EXPECT_DOUBLE_EQ(nextA.maxMs.toDouble(), 1.0);
    EXPECT_DOUBLE_EQ(LastRoundTrip(db, a, hour), 9.0);
    EXPECT_DOUBLE_EQ(LastRoundTrip(db, a, hour + 1), 1.0);
    EXPECT_DOUBLE_EQ(LastRoundTrip(db, b, hour), 7.125);
}

// Hours older than the kept days go, a batch at a time, and nothing younger: the first clean-up
// removes at least a batch, a few more remove the rest.
TEST_P(HistoryWriterTest, CleanUpRemovesOnlyWhatIsOlderThanTheKeptDays)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const double now = HoursFromNow(0);
    const qint64 hour = LatencyHistory::hourOf(FromDayCount(now));
    const qint64 firstKept = hour - LatencyHistory::KeptDays * 24;
    constexpr int Old = HistoryWriter::PruneRows * 2 + 500;
    constexpr int Kept = 300;
    db.inTransaction(
        [&] {
            for (int i = 0; i < Old; ++i)
                db.execute(QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent) values (?, ?, 1)"),
                    {i % 50 + 1, firstKept - 1 - i / 50});
            for (int i = 0; i < Kept; ++i)
                db.execute(QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent) values (?, ?, 1)"),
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
    db.execute(
        QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent) values (99, ?, 1)"), {firstKept - 1});
    EXPECT_EQ(writer.prune(), 0);
    writer.begin(AddSeconds(now, 3600));
    EXPECT_EQ(writer.prune(), 51);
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
        writer.begin(HoursFromNow(0));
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
    writer.begin(HoursFromNow(0));
    writer.add(key, 1.0);
    writer.write();
    EXPECT_FALSE(writer.enabled());
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told.first().contains(
        QStringLiteral("has the table PingHours, but the role \"vigilo\" may not read or write it")))
        << told.first().toStdString();
}
