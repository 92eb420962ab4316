#include "bench/pulsar/HistoryBudget.h"

#include "bench/common/BenchFigures.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/Goals.h"
#include "inventory/DayCount.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "server/HistoryFolder.h"
#include "server/HistoryWriter.h"
#include "tests/support/TempInventory.h"

#include <QDateTime>
#include <QDeadlineTimer>
#include <QElapsedTimer>

#include <vector>

namespace HistoryBudget
{

namespace
{

using BenchOutput::line;
using BenchOutput::ms;

constexpr int Devices = 10000;
constexpr int ChartDevices = 60000;
constexpr int Days = 90;
constexpr int HourlyDays = 14;
// Passes written into each hour of the hourly days: a new hour, then one written before.
constexpr int PassesPerHour = 2;
// Passes into the last hour, as a server pinging every 15 seconds writes it: every pass adds to
// the same rows of the hour.
constexpr int HotPasses = 240;
// Devices of the device list whose last round trip is read.
constexpr int ListDevices = 10000;
// Devices whose year the chart reads, the median taken.
constexpr int ChartReads = 21;

qint64 goalBytes(DbEngine engine)
{
    return engine == DbEngine::PostgreSQL ? 300'000'000 : 200'000'000;
}

qint64 count(DbConnection& db, const QString& sql)
{
    DbRows rows = db.run(sql);
    return rows.next() ? rows.value(0).toLongLong() : -1;
}

// The bytes of a table with its indexes, and on PostgreSQL of its partitions.
qint64 tableBytes(DbConnection& db, const QString& table)
{
    if (db.engine() == DbEngine::PostgreSQL)
        return count(db,
            QStringLiteral("select pg_total_relation_size(to_regclass('%1')) + coalesce((select "
                           "sum(pg_total_relation_size(inhrelid)) from pg_inherits where inhparent "
                           "= to_regclass('%1')), 0)")
                .arg(table.toLower()));
    return count(db,
        QStringLiteral("select sum(pgsize) from dbstat where name = '%1' or name in (select name "
                       "from sqlite_master where type = 'index' and tbl_name = '%1')")
            .arg(table));
}

// The columns and values of times in milliseconds as the inventory stores them (see
// LatencyHistory::TimeUnit).
std::pair<QStringList, QStringList> stored(
    DbConnection& db, const QStringList& keys, const QStringList& times, const QStringList& values)
{
    const bool micro = LatencyHistory::timeUnit(db) == LatencyHistory::TimeUnit::Microseconds;
    QStringList columns = keys;
    QStringList expressions = values.mid(0, keys.size());
    for (qsizetype i = 0; i < times.size(); ++i) {
        columns << times[i] + (micro ? QStringLiteral("Us") : QStringLiteral("Ms"));
        const QString value = values[keys.size() + i];
        expressions << (micro ? QStringLiteral("cast(round((%1) * 1000) as integer)").arg(value) : value);
    }
    return {columns, expressions};
}

// One UTC day's hours of devices inserted in one statement, hour after hour as passes write them,
// with times that vary as real ones do.
void insertDay(DbConnection& db, qint64 day, int devices)
{
    const auto [names, expressions] = stored(db,
        {QStringLiteral("DeviceID"), QStringLiteral("UtcHour"), QStringLiteral("Sent"),
            QStringLiteral("Answered")},
        {QStringLiteral("Min"), QStringLiteral("Sum"), QStringLiteral("Max"), QStringLiteral("Last")},
        {QStringLiteral("n %% %1 + 1"), QStringLiteral("%2 + n / %1"), QStringLiteral("30"),
            QStringLiteral("29"), QStringLiteral("0.02 + (n %% 7) * 0.0011"),
            QStringLiteral("29 * (0.03 + (n %% 5) * 0.0013)"), QStringLiteral("0.05 + (n %% 11) * 0.0017"),
            QStringLiteral("0.03 + (n %% 13) * 0.0019")});
    const QString values
        = expressions.join(QStringLiteral(", ")).arg(devices).arg(LatencyHistory::firstHourOf(day));
    const QString columns = names.join(QStringLiteral(", "));
    const qint64 rows = qint64(devices) * 24;
    if (db.engine() == DbEngine::PostgreSQL)
        // PingHours is a view there: the rows of the hours have a table of their own.
        db.execute(QStringLiteral("insert into PingHourRows (%1) select %2 from generate_series(0, %3) n")
                       .arg(columns, QString(values).replace(QStringLiteral("%%"), QStringLiteral("%")))
                       .arg(rows - 1));
    else
        db.execute(
            QStringLiteral("with recursive N(n) as (select 0 union all select n + 1 from N where n < %3) "
                           "insert into PingHours (%1) select %2 from N")
                .arg(columns, QString(values).replace(QStringLiteral("%%"), QStringLiteral("%")))
                .arg(rows - 1));
}

// Passes of one hour through the server's writer, spread over the hour.
void writeHour(
    DbConnection& db, HistoryWriter& writer, qint64 hour, int passes, std::vector<qint64>& passTimes)
{
    for (int pass = 0; pass < passes; ++pass) {
        writer.begin(toDayCount(LatencyHistory::hourStart(hour).addSecs(pass * 3600 / passes)));
        for (int key = 1; key <= Devices; ++key)
            writer.add(key, 0.02 + 0.001 * ((key + hour + pass) % 7));
        QElapsedTimer timer;
        timer.start();
        db.inTransaction([&] { writer.write(); }, QStringLiteral("the history"));
        passTimes.push_back(timer.elapsed());
        writer.clear();
    }
}

// Hours of a day through the server's writer, PassesPerHour passes an hour.
void writeDay(DbConnection& db, HistoryWriter& writer, qint64 day, std::vector<qint64>& passTimes)
{
    for (qint64 hour = LatencyHistory::firstHourOf(day); hour < LatencyHistory::firstHourOf(day + 1); ++hour)
        writeHour(db, writer, hour, PassesPerHour, passTimes);
}

QString megabytes(qint64 bytes)
{
    return bytes >= 0 ? QStringLiteral("%1 MB").arg(double(bytes) / 1e6, 0, 'f', 1) : QStringLiteral("-");
}

QString perRow(qint64 bytes, qint64 rows)
{
    return bytes > 0 && rows > 0 ? QString::number(double(bytes) / double(rows), 'f', 1)
                                 : QStringLiteral("-");
}

void budget(DbEngine engine, Goals& goals)
{
    TempInventory inventory(engine);
    DbConnection& db = inventory.connection();
    HistoryWriter writer(db, [](const QString& text) { line(QStringLiteral("    note: ") + text); });
    HistoryFolder folder(db);
    folder.setKept(HourlyDays, 400);
    const qint64 today = LatencyHistory::dayOf(LatencyHistory::hourOf(QDateTime::currentDateTime()));
    const qint64 firstDay = today - Days + 1;
    std::vector<qint64> folds, drops, packs, passes;
    QElapsedTimer total;
    total.start();
    for (qint64 day = firstDay; day <= today; ++day) {
        // The days folded by the end are inserted whole; the hourly ones written pass by pass.
        if (day <= today - HourlyDays) {
            writer.begin(toDayCount(LatencyHistory::hourStart(LatencyHistory::firstHourOf(day))));
            insertDay(db, day, Devices);
        } else {
            writeDay(db, writer, day, passes);
        }
        // The folder runs after each day, as in the second hour of the next; today in its last hour.
        const qint64 end = LatencyHistory::firstHourOf(day + 1) - (day == today ? 1 : 0);
        QElapsedTimer timer;
        timer.start();
        // The day just over is packed (PostgreSQL), as the server does in the first hour of the next.
        int packed = 0;
        while (folder.pack(day == today ? end : end + 1) > 0)
            ++packed;
        if (packed > 0)
            packs.push_back(timer.elapsed() / packed);
        timer.restart();
        const int slices = folder.run(end, QDeadlineTimer(QDeadlineTimer::Forever));
        const qint64 folded = timer.restart();
        const int dropped = folder.dropFolded(end);
        if (slices > 0)
            folds.push_back(folded);
        if (dropped > 0)
            drops.push_back(timer.elapsed());
        // Vacuum comes once in a real day (see the tables' settings); here days pass in seconds.
        if (engine == DbEngine::PostgreSQL)
            db.execute(QStringLiteral("vacuum PingHourDays, PingDays"));
    }
    // The current hour as a server at its default pace writes it: many passes into the same rows.
    std::vector<qint64> hot;
    writeHour(db, writer, LatencyHistory::firstHourOf(today + 1) - 1, HotPasses - PassesPerHour, hot);
    if (engine == DbEngine::PostgreSQL)
        db.execute(QStringLiteral("vacuum analyze PingHourRows, PingHourDays, PingDays"));
    const qint64 hourRows = count(db, QStringLiteral("select count(*) from PingHours"));
    const qint64 dayRows = count(db, QStringLiteral("select count(*) from PingDays"));
    // On PostgreSQL PingHours is a view of the rows of the days not over and the packed days.
    const bool postgres = engine == DbEngine::PostgreSQL;
    const qint64 rowBytes = postgres ? tableBytes(db, QStringLiteral("PingHourRows")) : -1;
    const qint64 packedBytes = postgres ? tableBytes(db, QStringLiteral("PingHourDays")) : -1;
    const qint64 hourBytes = postgres ? rowBytes + packedBytes : tableBytes(db, QStringLiteral("PingHours"));
    const qint64 dayBytes = tableBytes(db, QStringLiteral("PingDays"));
    const QString name = dbEngineName(engine);
    line(QStringLiteral("  %1 %2 devices, %3 days written in %4 s (a pass's history %5, median; %6 in "
                        "the last hour, written %7 times)")
             .arg(name, -12)
             .arg(Devices)
             .arg(Days)
             .arg(total.elapsed() / 1000)
             .arg(ms(BenchFigures::median(passes)))
             .arg(ms(BenchFigures::median(hot)))
             .arg(HotPasses));
    line(
        QStringLiteral("  %1 PingHours %2 rows, %3: %4 bytes per device-hour; PingDays %5 rows, %6: %7 bytes "
                       "per device-day (tables and indexes)")
            .arg(name, -12)
            .arg(hourRows)
            .arg(megabytes(hourBytes))
            .arg(perRow(hourBytes, hourRows))
            .arg(dayRows)
            .arg(megabytes(dayBytes))
            .arg(perRow(dayBytes, dayRows)));
    if (postgres)
        line(
            QStringLiteral("  %1 of which the rows of the days not over %2 (%3 rows), the packed days %4 (%5 "
                           "device-days: %6 bytes each)")
                .arg(name, -12)
                .arg(megabytes(rowBytes))
                .arg(count(db, QStringLiteral("select count(*) from PingHourRows")))
                .arg(megabytes(packedBytes))
                .arg(count(db, QStringLiteral("select count(*) from PingHourDays")))
                .arg(perRow(packedBytes, count(db, QStringLiteral("select count(*) from PingHourDays")))));
    line(QStringLiteral("  %1 one day's fold of %2 devices %3 (median of %4 days, slowest %5)%6")
             .arg(name, -12)
             .arg(Devices)
             .arg(ms(BenchFigures::median(folds)))
             .arg(folds.size())
             .arg(ms(folds.empty() ? -1 : *std::max_element(folds.begin(), folds.end())))
             .arg(engine == DbEngine::PostgreSQL
                     ? QStringLiteral("; packing a day that is over and dropping its partition %1 (median "
                                      "of %2, slowest %3)")
                           .arg(ms(BenchFigures::median(packs)))
                           .arg(packs.size())
                           .arg(ms(packs.empty() ? -1 : *std::max_element(packs.begin(), packs.end())))
                     : QString()));
    const qint64 bytes = hourBytes >= 0 && dayBytes >= 0 ? hourBytes + dayBytes : -1;
    goals.add(QStringLiteral("history: %1 devices over %2 days (%3 hourly) <= %4 (%5)")
                  .arg(Devices)
                  .arg(Days)
                  .arg(HourlyDays)
                  .arg(megabytes(goalBytes(engine)), name),
        megabytes(bytes), bytes >= 0 ? std::optional(bytes <= goalBytes(engine)) : std::nullopt);
}

// 90 days of history of ChartDevices devices, inserted whole, and the chart's reading of a year
// of one device (days, and the hours not folded yet) timed for a few devices.
void chart(DbEngine engine, Goals& goals)
{
    TempInventory inventory(engine);
    DbConnection& db = inventory.connection();
    HistoryWriter writer(db, [](const QString& text) { line(QStringLiteral("    note: ") + text); });
    const qint64 today = LatencyHistory::dayOf(LatencyHistory::hourOf(QDateTime::currentDateTime()));
    QElapsedTimer filling;
    filling.start();
    const qint64 firstHourly = today - HourlyDays + 1;
    const auto [names, expressions] = stored(db,
        {QStringLiteral("DeviceID"), QStringLiteral("UtcDay"), QStringLiteral("Sent"),
            QStringLiteral("Answered")},
        {QStringLiteral("Min"), QStringLiteral("Sum"), QStringLiteral("Max")},
        {QStringLiteral("n %% %1 + 1"), QStringLiteral("%2 + n / %1"), QStringLiteral("720"),
            QStringLiteral("700"), QStringLiteral("0.02"), QStringLiteral("21.5"), QStringLiteral("0.3")});
    const QString dayColumns = names.join(QStringLiteral(", "));
    const QString dayValues = expressions.join(QStringLiteral(", "))
                                  .arg(ChartDevices)
                                  .arg(today - Days + 1)
                                  .replace(QStringLiteral("%%"), QStringLiteral("%"));
    const QString last = QString::number(qint64(ChartDevices) * (Days - HourlyDays) - 1);
    if (engine == DbEngine::PostgreSQL)
        db.execute(QStringLiteral("insert into PingDays (") + dayColumns + QStringLiteral(") select ")
            + dayValues + QStringLiteral(" from generate_series(0, ") + last + QStringLiteral(") n"));
    else
        db.execute(QStringLiteral("with recursive N(n) as (select 0 union all select n + 1 from N where n < ")
            + last + QStringLiteral(") insert into PingDays (") + dayColumns + QStringLiteral(") select ")
            + dayValues + QStringLiteral(" from N"));
    for (qint64 day = firstHourly; day <= today; ++day) {
        writer.begin(toDayCount(LatencyHistory::hourStart(LatencyHistory::firstHourOf(day))));
        insertDay(db, day, ChartDevices);
    }
    // The days that are over packed, as the server keeps them.
    if (engine == DbEngine::PostgreSQL)
        while (LatencyHistory::packDayBefore(db, today)) { }
    if (engine == DbEngine::PostgreSQL)
        db.execute(QStringLiteral("vacuum analyze PingHourRows, PingHourDays, PingDays"));
    const qint64 filled = filling.elapsed();
    std::vector<qint64> reads;
    qint64 rowsRead = 0;
    for (int read = 0; read < ChartReads; ++read) {
        const qint64 key = 1 + qint64(read) * (ChartDevices - 1) / (ChartReads - 1);
        const SqlStatement year = LatencyHistory::selectDays(key, today - 364, true);
        QElapsedTimer timer;
        timer.start();
        DbRows rows = db.run(year.text, year.values);
        qint64 days = 0;
        while (rows.next())
            ++days;
        reads.push_back(timer.nsecsElapsed() / 1000);
        rowsRead = days;
    }
    const qint64 median = BenchFigures::median(reads);
    // The device list's last round trips (the latest hour with an answer) of ListDevices devices.
    const QString column = LatencyHistory::roundTripColumn(LatencyHistory::roundTrips(db));
    const QString list
        = QStringLiteral("with recursive AssetList(AutoInc) as (select 1 union all select "
                         "AutoInc + 1 from AssetList where AutoInc < %1) select count(%2) from AssetList")
              .arg(QString::number(ListDevices), column.chopped(QStringLiteral(" as RoundTripMs").size()));
    QElapsedTimer listed;
    listed.start();
    const qint64 roundTrips = count(db, list);
    const qint64 listMs = listed.elapsed();
    line(QStringLiteral("  %1 chart of a year of one device among %2 (%3 days of history, filled in %4 s): "
                        "%5 days read in %6 ms (median of %7 devices)")
             .arg(dbEngineName(engine), -12)
             .arg(ChartDevices)
             .arg(Days)
             .arg(filled / 1000)
             .arg(rowsRead)
             .arg(double(median) / 1000, 0, 'f', 2)
             .arg(ChartReads));
    line(QStringLiteral("  %1 the device list's last round trips of %2 devices among %3: %4 found in %5")
             .arg(dbEngineName(engine), -12)
             .arg(ListDevices)
             .arg(ChartDevices)
             .arg(roundTrips)
             .arg(ms(listMs)));
    goals.add(QStringLiteral("history: chart of a year of one device among %1 < 50 ms (%2)")
                  .arg(ChartDevices)
                  .arg(dbEngineName(engine)),
        QStringLiteral("%1 ms").arg(double(median) / 1000, 0, 'f', 2), std::optional(median < 50'000));
}

} // namespace

void run(bool sqlite, bool postgres, Goals& goals)
{
    line(QStringLiteral(
        "latency history in a budget: %1 devices over %2 days (%3 in hours, the rest folded into "
        "days through the server's folder; the folded days inserted whole, the hourly ones "
        "written by the server's writer, %4 passes an hour and %5 into the last)")
             .arg(Devices)
             .arg(Days)
             .arg(HourlyDays)
             .arg(PassesPerHour)
             .arg(HotPasses));
    std::vector<DbEngine> engines;
    if (sqlite)
        engines.push_back(DbEngine::SQLite);
    if (postgres && TempInventory::unavailableReason(DbEngine::PostgreSQL).isEmpty())
        engines.push_back(DbEngine::PostgreSQL);
    for (const DbEngine engine : engines) {
        try {
            budget(engine, goals);
            chart(engine, goals);
        } catch (const std::exception& error) {
            line(QStringLiteral("latency history in a budget: failed: ") + QString::fromUtf8(error.what()));
            goals.add(QStringLiteral("history: budget (%1)").arg(dbEngineName(engine)),
                QStringLiteral("failed: ") + QString::fromUtf8(error.what()), std::nullopt);
        }
    }
}

} // namespace HistoryBudget
