/*
 * Measures what the latency history costs on SQLite and, when asked and reachable, PostgreSQL. run
 * first times whole passes with and without history for each engine (passes), each pass on a new
 * empty inventory, and records the with / without ratio as a goal. It then writes SizeHours hours
 * of readings through HistoryWriter, timing each write and reporting bytes per device-hour. Next
 * it folds those hours into days with HistoryFolder and reports bytes per device-day. tableBytes
 * reads sizes from pg_total_relation_size on PostgreSQL and from dbstat on SQLite. An exception
 * anywhere stops the remaining measurements and records one goal with no verdict.
 */
#include "bench/pulsar/HistoryCost.h"

#include "bench/common/BenchFigures.h"
#include "bench/pulsar/BenchDevices.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/Goals.h"
#include "bench/pulsar/PassTimer.h"
#include "inventory/DayCount.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "server/HistoryFolder.h"
#include "server/HistoryWriter.h"
#include "tests/support/TempInventory.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <algorithm>
#include <vector>

namespace HistoryCost
{

namespace
{

using BenchOutput::line;
using BenchOutput::ms;
using BenchOutput::ratio;

// The machine is shared: each figure is the median of these runs, taken in turns.
constexpr int Runs = 5;
// Hours of history written for the size figure.
constexpr int SizeHours = 24;

// Median milliseconds of the passes with and without history; -1 stands for a side where a run
// failed.
struct Pair {
    qint64 with = -1;
    qint64 without = -1;
};

// Within each run the pass with history and the one without alternate, so drift on the shared
// machine touches both sides alike. A failed pass is stored as -1. Only the last problem seen is
// printed, once, as a note.
Pair passes(DbEngine engine, int count, PassTimer::Pace pace)
{
    const QStringList addresses = BenchDevices::answering(count);
    std::vector<qint64> with, without;
    QString problem;
    for (int run = 0; run < Runs; ++run) {
        for (const bool history : {true, false}) {
            // A new empty inventory for every pass, so no pass starts with the rows of the one
            // before.
            const TempInventory inventory(engine, TempInventory::Contents::Empty);
            const PassTimer::Result result = PassTimer::runFresh(
                inventory.folder(), inventory.connectionString(), addresses, pace, history);
            (history ? with : without).push_back(result.problem.isEmpty() ? result.ms : -1);
            // A later clean pass keeps an earlier problem rather than clearing it.
            problem = result.problem.isEmpty() ? problem : result.problem;
        }
    }
    // One failed run makes the whole side -1 instead of a median of the rest, e.g. {120, -1, 118,
    // 121, 119} gives -1.
    const auto median = [](const std::vector<qint64>& values) {
        return std::find(values.begin(), values.end(), -1) != values.end() ? -1
                                                                           : BenchFigures::median(values);
    };
    const Pair figures {median(with), median(without)};
    line(QStringLiteral("  %1 with history %2, without %3, with / without %4")
             .arg(dbEngineName(engine), -12)
             .arg(ms(figures.with), 9)
             .arg(ms(figures.without), 9)
             .arg(ratio(figures.with, figures.without)));
    if (!problem.isEmpty())
        line(QStringLiteral("    note: ") + problem);
    return figures;
}

// The bytes of a table of the history with its indexes (the primary key's and the one on its time).
qint64 tableBytes(DbConnection& db, const QString& table, const QString& timeColumn)
{
    if (db.engine() == DbEngine::PostgreSQL) {
        // PingHours is a view there of the rows (a partition per day) and the packed days.
        const QStringList tables = table == QStringLiteral("PingHours")
            ? QStringList {QStringLiteral("pinghourrows"), QStringLiteral("pinghourdays")}
            : QStringList {table.toLower()};
        qint64 bytes = 0;
        for (const QString& name : tables) {
            // Adds the sizes of child tables listed in pg_inherits, so a partitioned table counts
            // all its partitions; coalesce makes a table with no children count only itself.
            DbRows rows = db.run(QStringLiteral("select pg_total_relation_size(to_regclass('%1')) + "
                                                "coalesce((select sum(pg_total_relation_size(inhrelid)) from "
                                                "pg_inherits where inhparent = to_regclass('%1')), 0)")
                                     .arg(name));
            bytes += rows.next() ? rows.value(0).toLongLong() : 0;
        }
        return bytes;
    }
    // On SQLite this sums the page sizes of the table, its index named table_timeColumn and its
    // primary key's autoindex; e.g. PingDays with UtcDay sums PingDays, PingDays_UtcDay and
    // sqlite_autoindex_PingDays_1. It returns -1 only when no row comes back, where PostgreSQL
    // adds 0.
    DbRows rows = db.run(QStringLiteral("select sum(pgsize) from dbstat where name in "
                                        "('%1', '%1_%2', 'sqlite_autoindex_%1_1')")
                             .arg(table, timeColumn));
    return rows.next() ? rows.value(0).toLongLong() : -1;
}

// Folds the hours written into days as the server does once they are old, and tells the time
// and the day table's bytes over its rows.
void bytesPerDeviceDay(DbConnection& db, DbEngine engine, qint64 lastHour)
{
    HistoryFolder folder(db);
    folder.setKept(7, 400);
    QElapsedTimer timer;
    timer.start();
    // The fold runs as if the clock stood nine days after the last hour written, so the hours
    // count as old without waiting. The deadline never expires, so one call folds everything.
    const int slices = folder.run(lastHour + 9 * 24, QDeadlineTimer(QDeadlineTimer::Forever));
    // The elapsed time is read before the vacuum, so it covers the fold alone.
    const qint64 elapsed = timer.elapsed();
    if (engine == DbEngine::PostgreSQL)
        db.execute(QStringLiteral("vacuum analyze PingDays"));
    DbRows counted = db.run(QStringLiteral("select count(*) from PingDays"));
    const qint64 rows = counted.next() ? counted.value(0).toLongLong() : 0;
    const qint64 bytes = tableBytes(db, QStringLiteral("PingDays"), QStringLiteral("UtcDay"));
    // The per-day figure shows "-" unless both bytes and rows are positive, which keeps the
    // division away from zero.
    line(QStringLiteral("  %1 folded into %2 device-days in %3 (%4 slices); %5 bytes (table and indexes): "
                        "%6 bytes per device-day")
             .arg(dbEngineName(engine), -12)
             .arg(rows)
             .arg(ms(elapsed))
             .arg(slices)
             .arg(bytes)
             .arg(bytes > 0 && rows > 0 ? QString::number(double(bytes) / double(rows), 'f', 1)
                                        : QStringLiteral("-")));
}

// SizeHours hours of count devices written as the server writes them; the time of one pass's
// write, and the table's bytes over its rows.
void bytesPerDeviceHour(DbEngine engine, int count)
{
    TempInventory inventory(engine);
    DbConnection& db = inventory.connection();
    const QStringList addresses = BenchDevices::answering(count);
    HistoryWriter writer(db, [](const QString& text) { line(QStringLiteral("    note: ") + text); });
    // The hours written run from 24 hours ago up to the current hour.
    const QDateTime start = QDateTime::currentDateTime().addSecs(-SizeHours * 3600);
    // Each hour written twice, as the first and a later pass of the hour write it.
    std::vector<qint64> inserts, updates;
    for (int hour = 0; hour < SizeHours; ++hour) {
        // Each hour is written twice. The first write lands in an empty hour and goes to inserts;
        // the second lands on rows already there and goes to updates. With 24 hours that gives 24
        // times on each side.
        for (std::vector<qint64>* times : {&inserts, &updates}) {
            writer.begin(toDayCount(start.addSecs(hour * 3600)));
            for (int key = 1; key <= count; ++key)
                writer.add(key, 0.02 + 0.001 * (key % 7));
            QElapsedTimer timer;
            // The timer covers only the transaction, not the add loop that fills the writer.
            timer.start();
            db.inTransaction([&] { writer.write(); }, QStringLiteral("the history"));
            times->push_back(timer.elapsed());
            // Clears the writer so the next write starts with no readings left over from this one.
            writer.clear();
        }
    }
    line(QStringLiteral(
        "  %1 one pass's history of %2 devices written in %3 (new hour), %4 (hour written before); "
        "median of %5")
             .arg(dbEngineName(engine), -12)
             .arg(count)
             .arg(ms(BenchFigures::median(inserts)), ms(BenchFigures::median(updates)))
             .arg(SizeHours));
    if (engine == DbEngine::PostgreSQL)
        db.execute(QStringLiteral("vacuum analyze PingHourRows"));
    // The row count is worked out, not counted: one row per device and hour, e.g. 10,000 devices ×
    // 24 = 240,000.
    const qint64 rows = qint64(count) * SizeHours;
    const qint64 bytes = tableBytes(db, QStringLiteral("PingHours"), QStringLiteral("UtcHour"));
    // On PostgreSQL these are rows of a day not over yet; the days that are over are packed (the
    // budget measures them).
    line(QStringLiteral("  %1 %2 device-hours in %3 bytes (table and indexes): %4 bytes per device-hour")
             .arg(dbEngineName(engine), -12)
             .arg(rows)
             .arg(bytes)
             .arg(bytes > 0 ? QString::number(double(bytes) / double(rows), 'f', 1) : QStringLiteral("-")));
    // Passes the hour just after the last one written.
    bytesPerDeviceDay(db, engine, LatencyHistory::hourOf(start) + SizeHours);
}

// The goal passes when with / without is at most 1.3, e.g. 650 / 500 = 1.3 passes. When either
// median is -1 it is recorded with no verdict.
void addGoal(Goals& goals, DbEngine engine, const Pair& figures)
{
    goals.add(QStringLiteral("history: parallel pass (uncapped) with / without <= 1.3 (%1)")
                  .arg(dbEngineName(engine)),
        QStringLiteral("%1 / %2 = %3")
            .arg(ms(figures.with), ms(figures.without), ratio(figures.with, figures.without)),
        figures.with >= 0 && figures.without >= 0
            ? std::optional(BenchOutput::ratioValue(figures.with, figures.without) <= 1.3)
            : std::nullopt);
}

} // namespace

void run(int count, int uncappedRate, bool postgres, Goals& goals)
{
    line(QStringLiteral("latency history, N = %1 answering devices, Parallel=%2 Rate=%3 (a fresh database a "
                        "pass, median of %4 runs each, taken in turns)")
             .arg(count)
             .arg(PassTimer::BenchParallel)
             .arg(uncappedRate)
             .arg(Runs));
    std::vector<DbEngine> engines {DbEngine::SQLite};
    // PostgreSQL is added only when asked for and when TempInventory reports no reason it is
    // unavailable.
    if (postgres && TempInventory::unavailableReason(DbEngine::PostgreSQL).isEmpty())
        engines.push_back(DbEngine::PostgreSQL);
    try {
        // Every engine's timing goal comes before any size measurement. An exception in one engine
        // skips everything after it, the sizes included.
        for (const DbEngine engine : engines)
            addGoal(goals, engine, passes(engine, count, {PassTimer::BenchParallel, uncappedRate}));
        for (const DbEngine engine : engines)
            bytesPerDeviceHour(engine, count);
    } catch (const std::exception& error) {
        line(QStringLiteral("latency history: failed: ") + QString::fromUtf8(error.what()));
        // A failure records this single goal with no verdict, whichever step threw.
        goals.add(QStringLiteral("history: with / without <= 1.3"),
            QStringLiteral("failed: ") + QString::fromUtf8(error.what()), std::nullopt);
    }
}

} // namespace HistoryCost
