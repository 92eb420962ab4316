/*
 * Compares pass times on PostgreSQL and SQLite for the same N answering devices at three paces. It
 * also compares the echo-and-update limit on PostgreSQL against a SQLite limit passed in. pass
 * runs Runs rounds, each timing one fresh PostgreSQL inventory and then one fresh SQLite inventory
 * through PassTimer::runFresh, and prints medians, round-trip ranges and the last problem seen.
 * run needs VIGILO_TEST_PG. It runs the one-at-a-time, default-rate parallel and uncapped parallel
 * passes, then the limit, and records goals for the first and third only.
 */
#include "bench/pulsar/PostgresPasses.h"

#include "bench/common/BenchFigures.h"
#include "bench/pulsar/BenchDevices.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/EchoLimit.h"
#include "bench/pulsar/Goals.h"
#include "bench/pulsar/PassTimer.h"
#include "tests/support/TempInventory.h"

#include <algorithm>
#include <vector>

namespace PostgresPasses
{

namespace
{

using BenchOutput::line;
using BenchOutput::ms;
using BenchOutput::ratio;

// Passes on one engine and the other, one after the other, each over a fresh database: the
// machine is shared, so each figure is the median of these runs, not one sample.
constexpr int Runs = 5;

// -1 when a run failed.
qint64 median(const std::vector<qint64>& values)
{
    // One failed run spoils the figure: {120, -1, 118, 121, 119} gives -1, which the goals treat
    // as no verdict.
    return std::find(values.begin(), values.end(), -1) != values.end() ? -1 : BenchFigures::median(values);
}

struct Pair {
    qint64 postgres = -1;
    qint64 sqlite = -1;
};

// The round trips of a pass, as a range where the runs differ (the claims follow the pace).
QString trips(std::vector<qint64> values)
{
    // Example: trips {40, 40, 42, 40, 41} print "40-42", and five runs of 40 print "40". values is
    // never empty here, because pass pushes Runs figures for each engine.
    const auto [least, most] = std::minmax_element(values.begin(), values.end());
    return *least == *most ? QString::number(*least) : QStringLiteral("%1-%2").arg(*least).arg(*most);
}

Pair pass(const QString& caption, int count, PassTimer::Pace pace)
{
    const QStringList addresses = BenchDevices::answering(count);
    std::vector<qint64> postgres;
    std::vector<qint64> sqlite;
    std::vector<qint64> postgresTrips;
    std::vector<qint64> sqliteTrips;
    QString problem;
    // Engines take turns within each run, so slow spells on the shared machine fall on both sides.
    for (int run = 0; run < Runs; ++run) {
        for (const DbEngine engine : {DbEngine::PostgreSQL, DbEngine::SQLite}) {
            // Each engine gets a fresh, empty inventory every run, gone at the end of the
            // iteration, so no run inherits rows or table state from another.
            const TempInventory inventory(engine, TempInventory::Contents::Empty);
            const PassTimer::Result result
                = PassTimer::runFresh(inventory.folder(), inventory.connectionString(), addresses, pace);
            (engine == DbEngine::PostgreSQL ? postgres : sqlite).push_back(result.ms);
            (engine == DbEngine::PostgreSQL ? postgresTrips : sqliteTrips).push_back(result.trips);
            // Only the last non-empty problem across all runs and engines is kept and printed.
            problem = result.problem.isEmpty() ? problem : result.problem;
        }
    }
    // A median of five ignores one slow run: {300, 310, 305, 900, 302} gives 305.
    const Pair figures {median(postgres), median(sqlite)};
    line(QStringLiteral("  %1 PostgreSQL %2, SQLite %3, PostgreSQL / SQLite %4")
             .arg(caption, -40)
             .arg(ms(figures.postgres), 9)
             .arg(ms(figures.sqlite), 9)
             .arg(ratio(figures.postgres, figures.sqlite)));
    line(QStringLiteral("    round trips to the database a pass: PostgreSQL %1, SQLite %2")
             .arg(trips(postgresTrips), trips(sqliteTrips)));
    if (!problem.isEmpty())
        line(QStringLiteral("    note: ") + problem);
    return figures;
}

// The physical limit with the updates on PostgreSQL, written in the engine's best form (arrays,
// a thousand rows a statement, one transaction).
void limit(int count, qint64 sqliteLimit)
{
    // The inventory is filled once, untimed, before EchoLimit times the echoes and updates.
    const TempInventory database(DbEngine::PostgreSQL, TempInventory::Contents::Empty);
    const QStringList addresses = BenchDevices::answering(count);
    BenchDevices::fillInventory(database.connectionString(), addresses);
    const EchoLimit::Result result = EchoLimit::echoAndUpdate(addresses, database.connectionString());
    line(QStringLiteral("  %1 PostgreSQL %2, SQLite %3, PostgreSQL / SQLite %4")
             .arg(QStringLiteral("limit (b), arrays on PostgreSQL"), -40)
             .arg(ms(result.ms), 9)
             .arg(ms(sqliteLimit), 9)
             .arg(ratio(result.ms, sqliteLimit)));
    if (!result.problem.isEmpty())
        line(QStringLiteral("    note: ") + result.problem);
}

void addGoal(Goals& goals, const QString& which, qint64 postgres, qint64 sqlite)
{
    // Example: 520 ms on PostgreSQL against 420 ms on SQLite is about 1.24, which passes. 560 ms
    // would be about 1.33 and fail.
    goals.add(QStringLiteral("PostgreSQL <= 1.3 x SQLite (%1)").arg(which),
        QStringLiteral("%1 / %2 = %3").arg(ms(postgres), ms(sqlite), ratio(postgres, sqlite)),
        postgres >= 0 && sqlite >= 0 ? std::optional(BenchOutput::ratioValue(postgres, sqlite) <= 1.3)
                                     : std::nullopt);
}

} // namespace

void run(int count, int uncappedRate, qint64 sqliteLimit, Goals& goals)
{
    if (!TempInventory::unavailableReason(DbEngine::PostgreSQL).isEmpty()) {
        line(QStringLiteral("PostgreSQL: skipped: VIGILO_TEST_PG not set"));
        goals.add(QStringLiteral("PostgreSQL <= 1.3 x SQLite"),
            QStringLiteral("skipped: VIGILO_TEST_PG not set"), std::nullopt);
        return;
    }
    line(QStringLiteral("N = %1 answering devices, PostgreSQL against SQLite (a fresh database a pass, "
                        "median of %2 runs each, taken in turns)")
             .arg(count)
             .arg(Runs));
    try {
        // Pace {1, 0} means one device at a time, with the Rate key left out.
        const Pair sequential = pass(QStringLiteral("pass, one at a time"), count, {1, 0});
        // The default-rate parallel figures are only printed; no goal rests on them.
        pass(QStringLiteral("pass, Parallel=%1 at the default rate").arg(PassTimer::BenchParallel), count,
            {PassTimer::BenchParallel, 0});
        const Pair uncapped = pass(
            QStringLiteral("pass, Parallel=%1 Rate=%2").arg(PassTimer::BenchParallel).arg(uncappedRate),
            count, {PassTimer::BenchParallel, uncappedRate});
        // The limit runs before the goals are added, inside the same try. A throw from it
        // therefore records the goal as failed even though the pass figures were printed.
        limit(count, sqliteLimit);
        addGoal(goals, QStringLiteral("one at a time"), sequential.postgres, sequential.sqlite);
        addGoal(goals, QStringLiteral("parallel uncapped"), uncapped.postgres, uncapped.sqlite);
    } catch (const std::exception& error) {
        // Any exception from a pass or from the limit records the single PostgreSQL goal as
        // failed, with no verdict.
        line(QStringLiteral("PostgreSQL: failed: ") + QString::fromUtf8(error.what()));
        goals.add(QStringLiteral("PostgreSQL <= 1.3 x SQLite"),
            QStringLiteral("failed: ") + QString::fromUtf8(error.what()), std::nullopt);
    }
}

} // namespace PostgresPasses
