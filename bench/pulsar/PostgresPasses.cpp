#include "bench/pulsar/PostgresPasses.h"

#include "bench/pulsar/BenchDevices.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/EchoLimit.h"
#include "bench/pulsar/Goals.h"
#include "bench/pulsar/PassTimer.h"
#include "bench/pulsar/PostgresDatabase.h"

#include <QTemporaryDir>

#include <algorithm>

namespace PostgresPasses
{

namespace
{

using BenchOutput::line;
using BenchOutput::ms;
using BenchOutput::ratio;

qint64 pass(const QString& caption, int count, PassTimer::Pace pace, qint64 sqlite)
{
    PostgresDatabase database;
    QTemporaryDir folder;
    const PassTimer::Result result = PassTimer::runFresh(
        folder.path(), database.connectionString(), BenchDevices::answering(count), pace);
    line(QStringLiteral("  %1 PostgreSQL %2, SQLite %3, PostgreSQL / SQLite %4")
             .arg(caption, -40)
             .arg(ms(result.ms), 9)
             .arg(ms(sqlite), 9)
             .arg(ratio(result.ms, sqlite)));
    if (!result.problem.isEmpty())
        line(QStringLiteral("    note: ") + result.problem);
    return result.ms;
}

// The physical limit with the updates on PostgreSQL: what one statement a row costs there.
void limit(int count, qint64 sqliteLimit)
{
    PostgresDatabase database;
    const QStringList addresses = BenchDevices::answering(count);
    BenchDevices::fillInventory(database.connectionString(), addresses);
    const EchoLimit::Result result = EchoLimit::echoAndUpdate(addresses, database.connectionString());
    line(QStringLiteral("  %1 PostgreSQL %2, SQLite %3, PostgreSQL / SQLite %4")
             .arg(QStringLiteral("limit (b), a statement a row"), -40)
             .arg(ms(result.ms), 9)
             .arg(ms(sqliteLimit), 9)
             .arg(ratio(result.ms, sqliteLimit)));
    if (!result.problem.isEmpty())
        line(QStringLiteral("    note: ") + result.problem);
}

void addGoal(Goals& goals, const QString& which, qint64 postgres, qint64 sqlite)
{
    goals.add(QStringLiteral("PostgreSQL <= 1.5 x SQLite (%1)").arg(which),
        QStringLiteral("%1 / %2 = %3").arg(ms(postgres), ms(sqlite), ratio(postgres, sqlite)),
        postgres >= 0 && sqlite >= 0 ? std::optional(BenchOutput::ratioValue(postgres, sqlite) <= 1.5)
                                     : std::nullopt);
}

} // namespace

void run(int count, int uncappedRate, const AnsweringDevices::Figures& sqlite, Goals& goals)
{
    if (qEnvironmentVariableIsEmpty(PostgresDatabase::Variable)) {
        line(QStringLiteral("PostgreSQL: skipped: VIGILO_TEST_PG not set"));
        goals.add(QStringLiteral("PostgreSQL <= 1.5 x SQLite"),
            QStringLiteral("skipped: VIGILO_TEST_PG not set"), std::nullopt);
        return;
    }
    line(QStringLiteral("N = %1 answering devices, PostgreSQL (a fresh database a pass)").arg(count));
    try {
        const qint64 sequential
            = pass(QStringLiteral("pass, one at a time"), count, {1, 0}, sqlite.sequential);
        pass(QStringLiteral("pass, Parallel=%1 at the default rate").arg(PassTimer::BenchParallel), count,
            {PassTimer::BenchParallel, 0}, sqlite.defaultRate);
        const qint64 uncapped = pass(
            QStringLiteral("pass, Parallel=%1 Rate=%2").arg(PassTimer::BenchParallel).arg(uncappedRate),
            count, {PassTimer::BenchParallel, uncappedRate}, sqlite.uncapped);
        limit(count, sqlite.limit);
        addGoal(goals, QStringLiteral("one at a time"), sequential, sqlite.sequential);
        addGoal(goals, QStringLiteral("parallel uncapped"), uncapped, sqlite.uncapped);
    } catch (const std::exception& error) {
        line(QStringLiteral("PostgreSQL: failed: ") + QString::fromUtf8(error.what()));
        goals.add(QStringLiteral("PostgreSQL <= 1.5 x SQLite"),
            QStringLiteral("failed: ") + QString::fromUtf8(error.what()), std::nullopt);
    }
}

} // namespace PostgresPasses
