#include "inventory/LatencyHistory.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"

#include <algorithm>

namespace
{

using LatencyHistory::TimeUnit;

const QString HoursTable = QStringLiteral("PingHours");
// PostgreSQL: the hours of the days not over yet, a row each, in a partition per UTC day; and the
// hours of the days that are over, packed in a row per device and day. PingHours is a view of
// both, so that every reader reads the hours as before.
const QString RowsTable = QStringLiteral("PingHourRows");
const QString PackedTable = QStringLiteral("PingHourDays");
const QString DaysTable = QStringLiteral("PingDays");

// An hour row is the device's key, the hour, two counts, three times and the last answer's: the
// average is the sum over the answers, so that a later pass of the same hour adds to it. The
// last answer lives here rather than in a table of its own: one row a device and pass to write,
// not two. The rows are kept once, in the order of the primary key: on SQLite without a row id
// (the key is the table's own order, no second copy of it in an index), on PostgreSQL in a
// partition per UTC day, so that the hours of a day folded into PingDays leave with their
// partition instead of waiting for a vacuum. PostgreSQL stores the single times as 4-byte reals
// (seven digits: a microsecond up to 10 seconds) and the sum as a double. SQLite stores any
// fractional number in 8 bytes, a whole one in 1 to 4: it keeps the times as whole microseconds
// (MinUs, SumUs, MaxUs, LastUs), and the times in milliseconds that every reader asks for are
// columns computed from them when read, which take no room (MinMs, SumMs, MaxMs, LastMs).
QString hoursTable(DbEngine engine, const QString& name, TimeUnit unit = TimeUnit::Microseconds)
{
    if (engine == DbEngine::PostgreSQL)
        return QStringLiteral("create table if not exists %1 ("
                              "DeviceID integer not null, "
                              "UtcHour integer not null, "
                              "Sent integer not null default 0, "
                              "Answered integer not null default 0, "
                              "MinMs real, "
                              "SumMs double precision not null default 0, "
                              "MaxMs real, "
                              "LastMs real, "
                              "primary key (DeviceID, UtcHour)) partition by range (UtcHour)")
            .arg(name);
    if (unit == TimeUnit::Milliseconds)
        return QStringLiteral("create table if not exists %1 ("
                              "DeviceID integer not null, "
                              "UtcHour bigint not null, "
                              "Sent integer not null default 0, "
                              "Answered integer not null default 0, "
                              "MinMs double, "
                              "SumMs double not null default 0, "
                              "MaxMs double, "
                              "LastMs double, "
                              "primary key (DeviceID, UtcHour)) without rowid")
            .arg(name);
    return QStringLiteral("create table if not exists %1 ("
                          "DeviceID integer not null, "
                          "UtcHour integer not null, "
                          "Sent integer not null default 0, "
                          "Answered integer not null default 0, "
                          "MinUs integer, "
                          "SumUs integer not null default 0, "
                          "MaxUs integer, "
                          "LastUs integer, "
                          "MinMs as (MinUs / 1000.0), "
                          "SumMs as (SumUs / 1000.0), "
                          "MaxMs as (MaxUs / 1000.0), "
                          "LastMs as (LastUs / 1000.0), "
                          "primary key (DeviceID, UtcHour)) without rowid")
        .arg(name);
}

// A day row is its hours added up, in the unit of its hours. The last answer stays with the
// hours: a device not pinged for longer than the hours are kept has no last round-trip time, as
// one never answered.
QString daysTable(DbEngine engine, const QString& name, TimeUnit unit = TimeUnit::Microseconds)
{
    if (engine == DbEngine::PostgreSQL)
        return QStringLiteral("create table if not exists %1 ("
                              "DeviceID integer not null, "
                              "UtcDay integer not null, "
                              "Sent integer not null default 0, "
                              "Answered integer not null default 0, "
                              "MinMs real, "
                              "SumMs double precision not null default 0, "
                              "MaxMs real, "
                              "primary key (DeviceID, UtcDay))")
            .arg(name);
    if (unit == TimeUnit::Milliseconds)
        return QStringLiteral("create table if not exists %1 ("
                              "DeviceID integer not null, "
                              "UtcDay integer not null, "
                              "Sent integer not null default 0, "
                              "Answered integer not null default 0, "
                              "MinMs double, "
                              "SumMs double not null default 0, "
                              "MaxMs double, "
                              "primary key (DeviceID, UtcDay)) without rowid")
            .arg(name);
    return QStringLiteral("create table if not exists %1 ("
                          "DeviceID integer not null, "
                          "UtcDay integer not null, "
                          "Sent integer not null default 0, "
                          "Answered integer not null default 0, "
                          "MinUs integer, "
                          "SumUs integer not null default 0, "
                          "MaxUs integer, "
                          "MinMs as (MinUs / 1000.0), "
                          "SumMs as (SumUs / 1000.0), "
                          "MaxMs as (MaxUs / 1000.0), "
                          "primary key (DeviceID, UtcDay)) without rowid")
        .arg(name);
}

// The columns of the times that are stored, in a unit.
QString stored(const QString& time, TimeUnit unit)
{
    return time + (unit == TimeUnit::Microseconds ? QStringLiteral("Us") : QStringLiteral("Ms"));
}

// The partition of the hours that fall in no day's partition (a server whose clock is far off,
// or days not created yet): a write never fails for want of a partition; the fold takes these
// hours by deleting them.
constexpr int MostConvertedDays = 400;

const QString DefaultPartition = QStringLiteral("PingHourRows_Default");

QString dayPartition(qint64 day)
{
    return QStringLiteral("PingHourRows_D%1").arg(day);
}

// A device's hours of a UTC day that is over, written once when the day is packed: element h of
// each array is the hour h (1 to 24) of the day, all NULL for an hour without a row. About 30 bytes
// a device-hour instead of the 68 of a row, and no dead versions: a row per hour written by every
// pass leaves one a pass until vacuum, but the packed day is written once and its hours' partition
// dropped whole. The fold deletes a day of them a day: vacuum is asked to come after each day's
// fold (2% of the rows dead) rather than after every fifth (the default 20%), so that the space
// is reused by the next day's packing instead of adding to the table.
QString packedTable()
{
    return QStringLiteral("create table if not exists %1 ("
                          "DeviceID integer not null, "
                          "UtcDay integer not null, "
                          "Sent smallint[] not null, "
                          "Answered smallint[] not null, "
                          "MinMs real[] not null, "
                          "SumMs double precision[] not null, "
                          "MaxMs real[] not null, "
                          "LastMs real[] not null, "
                          "primary key (DeviceID, UtcDay)) "
                          "with (autovacuum_vacuum_scale_factor = 0.02)")
        .arg(PackedTable);
}

QString hoursView()
{
    return QStringLiteral(
        "create or replace view PingHours as "
        "select DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs, LastMs from PingHourRows "
        "union all select DeviceID, UtcDay * 24 + Hour - 1, cast(Sent[Hour] as integer), "
        "cast(Answered[Hour] as integer), MinMs[Hour], SumMs[Hour], MaxMs[Hour], LastMs[Hour] "
        "from PingHourDays cross join lateral generate_subscripts(PingHourDays.Sent, 1) as Hour "
        "where PingHourDays.Sent[Hour] is not null");
}

QStringList hoursStatements(DbEngine engine)
{
    if (engine != DbEngine::PostgreSQL)
        return {hoursTable(engine, HoursTable)};
    return {hoursTable(engine, RowsTable),
        QStringLiteral("create table if not exists %1 partition of %2 default with (fillfactor = 50)")
            .arg(DefaultPartition, RowsTable),
        packedTable(), hoursView()};
}

// On PostgreSQL the day removal finds the oldest rows by a block range index, a fraction of a
// B-tree's cost to keep (rows are written in the order of their time); SQLite goes through the
// primary key a device at a time.
QStringList daysStatements(DbEngine engine, TimeUnit unit = TimeUnit::Microseconds)
{
    if (engine != DbEngine::PostgreSQL)
        return {daysTable(engine, DaysTable, unit)};
    return {daysTable(engine, DaysTable),
        QStringLiteral("create index if not exists PingDays_UtcDay on PingDays using brin (UtcDay)")};
}

constexpr qint64 SecondsPerHour = 3600;

QString hoursQuery(const QString& where)
{
    return QStringLiteral("select PingHours.UtcHour, sum(PingHours.Sent), sum(PingHours.Answered), "
                          "min(PingHours.MinMs), sum(PingHours.SumMs), max(PingHours.MaxMs) "
                          "from PingHours where %1 and PingHours.UtcHour >= ? "
                          "group by PingHours.UtcHour order by PingHours.UtcHour")
        .arg(where);
}

// The days from the day given on, each its folded row and its hours not folded yet added up. The
// where clause takes one value, given before the day's.
SqlStatement daysQuery(const QString& where, const QVariant& value, qint64 fromDay, bool withDays)
{
    const QString hours = QStringLiteral("select UtcHour / 24 as UtcDay, Sent, Answered, MinMs, SumMs, MaxMs "
                                         "from PingHours where %1 and UtcHour >= ?")
                              .arg(where);
    const QString days = QStringLiteral("select UtcDay, Sent, Answered, MinMs, SumMs, MaxMs from PingDays "
                                        "where %1 and UtcDay >= ? union all ")
                             .arg(where);
    QVariantList values {value, LatencyHistory::firstHourOf(fromDay)};
    if (withDays)
        values = QVariantList {value, fromDay} + values;
    return {QStringLiteral("select UtcDay, sum(Sent), sum(Answered), min(MinMs), sum(SumMs), max(MaxMs) "
                           "from (%1%2) Merged group by UtcDay order by UtcDay")
                .arg(withDays ? days : QString(), hours),
        values};
}

// Removes up to rows of a table's oldest rows, those before the time given as the one parameter.
// PostgreSQL by the rows' addresses as an array, which reads the rows by address instead of
// joining the whole table; SQLite by the primary key, which every layout of the table has.
QString pruneOldest(DbEngine engine, int rows, const QString& table, const QString& column)
{
    if (engine == DbEngine::PostgreSQL)
        return QStringLiteral("delete from %2 where ctid = any(array(select ctid from %2 "
                              "where %3 < ? limit %1))")
            .arg(rows)
            .arg(table, column);
    return QStringLiteral("delete from %2 where (DeviceID, %3) in (select DeviceID, %3 from %2 where %3 < ? "
                          "limit %1)")
        .arg(rows)
        .arg(table, column);
}

// The first device from a key on that has a row before a time, and that row's time: on SQLite
// a device at a time through the primary key (two lookups a device: the next key, its oldest
// row), since the table keeps no index on the time; it stops at the first device found.
// Parameters: the first key, the time, the time.
QString oldestFrom(const QString& table, const QString& column)
{
    return QStringLiteral(
        "with recursive Devices(DeviceID) as (select min(DeviceID) from %1 where DeviceID >= ? "
        "union all select (select min(DeviceID) from %1 where DeviceID > Devices.DeviceID) from Devices "
        "where Devices.DeviceID is not null and (select min(%2) from %1 where %1.DeviceID = "
        "Devices.DeviceID) >= ?) "
        "select DeviceID, Oldest from (select DeviceID, (select min(%2) from %1 where %1.DeviceID = "
        "Devices.DeviceID) as Oldest from Devices where DeviceID is not null) Found where Oldest < ?")
        .arg(table, column);
}

// Where the hours of a fold are: a day's hours of a range of keys. On SQLite the hour is kept
// from the hour index, so that the primary key finds the few devices' rows instead of the hour
// index all devices' rows of the day.
QString foldRange(DbEngine engine)
{
    const QString hour = engine == DbEngine::SQLite ? QStringLiteral("+UtcHour") : QStringLiteral("UtcHour");
    return QStringLiteral("%1 >= ? and %1 < ? and DeviceID >= ? and DeviceID < ?").arg(hour);
}

// The day rows of the hours that source holds, added to the rows that are there, in the unit the
// times are stored in (whole microseconds add up exactly).
QString insertDays(const QString& source, TimeUnit unit)
{
    const auto least = [](const QString& column, const QString& comparison) -> QString {
        return QStringLiteral("%1 = case when excluded.%1 is null or PingDays.%1 %2 excluded.%1 "
                              "then PingDays.%1 else excluded.%1 end")
            .arg(column, comparison);
    };
    const QString min = stored(QStringLiteral("Min"), unit);
    const QString sum = stored(QStringLiteral("Sum"), unit);
    const QString max = stored(QStringLiteral("Max"), unit);
    return QStringLiteral(
        "insert into PingDays (DeviceID, UtcDay, Sent, Answered, %4, %5, %6) "
        "select DeviceID, UtcHour / 24, sum(Sent), sum(Answered), min(%4), sum(%5), "
        "max(%6) from %1 group by DeviceID, UtcHour / 24 "
        "on conflict (DeviceID, UtcDay) do update set Sent = PingDays.Sent + excluded.Sent, "
        "Answered = PingDays.Answered + excluded.Answered, %5 = PingDays.%5 + "
        "excluded.%5, %2, %3")
        .arg(source, least(min, QStringLiteral("<=")), least(max, QStringLiteral(">=")), min, sum, max);
}

// Why a table of the history cannot be used; "" when it can.
QString unusable(DbConnection& connection, const QString& table)
{
    if (connection.hasTable(table))
        return {};
    if (!connection.listsTable(table))
        return QStringLiteral("%1 has no table %2 (\"vigilo-admin upgrade\" adds it)")
            .arg(connection.describe(), table);
    const QString user = connection.userName();
    const QString role
        = user.isEmpty() ? QStringLiteral("this user") : QStringLiteral("the role \"%1\"").arg(user);
    const QString grantee = user.isEmpty() ? QStringLiteral("<role>") : QStringLiteral("\"%1\"").arg(user);
    // PostgreSQL's PingHours of this version is a view of two tables that the server writes.
    const QString tables = table == HoursTable && connection.listsTable(RowsTable)
        ? QStringLiteral("%1, %2, %3").arg(table, RowsTable, PackedTable)
        : table;
    return QStringLiteral("%1 has the table %2, but %3 may not read or write it; its owner grants "
                          "that with: GRANT SELECT, INSERT, UPDATE, DELETE ON %5 TO %4")
        .arg(connection.describe(), table, role, grantee, tables);
}

// The days of PingHours's day partitions.
QList<qint64> partitionDays(DbConnection& connection)
{
    DbRows rows = connection.run(QStringLiteral(
        "select Child.relname from pg_inherits join pg_class Child on Child.oid = pg_inherits.inhrelid "
        "where pg_inherits.inhparent = to_regclass('pinghourrows')"));
    const QString prefix = dayPartition(0).chopped(1).toLower();
    QList<qint64> days;
    while (rows.next()) {
        const QString name = rows.value(0).toString().toLower();
        bool ok = false;
        const qint64 day = name.startsWith(prefix) ? name.mid(prefix.size()).toLongLong(&ok) : 0;
        if (ok)
            days << day;
    }
    return days;
}

// Whether the table is gone: an error after another server dropped or made it is no error.
bool absent(DbConnection& connection, const QString& table)
{
    return !connection.listsTable(table);
}

// Whether a table has a column (one of its own or computed when read).
bool hasColumn(DbConnection& connection, const QString& table, const QString& column)
{
    try {
        connection.run(QStringLiteral("select %1 from %2 where 1 = 0").arg(column, table));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

// Rebuilds an SQLite table of an earlier version (times in milliseconds, with row ids and an index
// on the time) in the layout of this one, every row kept, its times rounded to the microsecond.
void rebuild(DbConnection& connection, const QString& table, const QString& created, const QStringList& keys,
    const QStringList& times)
{
    const QString rebuilt = table + QStringLiteral("_Rebuilt");
    QStringList into = keys;
    QStringList from = keys;
    for (const QString& time : times) {
        into << time + QStringLiteral("Us");
        from << QStringLiteral("cast(round(%1Ms * 1000) as integer)").arg(time);
    }
    connection.execute(created);
    connection.execute(
        QStringLiteral("insert into %1 (%2) select %3 from %4")
            .arg(rebuilt, into.join(QStringLiteral(", ")), from.join(QStringLiteral(", ")), table));
    connection.execute(QStringLiteral("drop table %1").arg(table));
    connection.execute(QStringLiteral("alter table %1 rename to %2").arg(rebuilt, table));
}

} // namespace

namespace LatencyHistory
{

QStringList schemaStatements(DbEngine engine)
{
    return hoursStatements(engine) + daysStatements(engine);
}

bool exists(DbConnection& connection)
{
    return connection.hasTable(HoursTable);
}

bool hasDays(DbConnection& connection)
{
    return connection.hasTable(DaysTable);
}

QString unusableReason(DbConnection& connection)
{
    return unusable(connection, HoursTable);
}

QString refusedDays(DbConnection& connection)
{
    return connection.listsTable(DaysTable) ? unusable(connection, DaysTable) : QString();
}

QStringList create(DbConnection& connection)
{
    QStringList missing;
    for (const QString& table : {HoursTable, DaysTable}) {
        const QString reason = unusable(connection, table);
        if (!reason.isEmpty() && connection.listsTable(table))
            throw DbError(reason);
        if (!reason.isEmpty())
            missing << table;
    }
    if (missing.isEmpty())
        return missing;
    const DbEngine engine = connection.dialect();
    // Days beside the hours of an earlier version are kept in their unit, so that the fold adds
    // like to like; upgrade converts both.
    const TimeUnit unit = missing.contains(HoursTable) ? TimeUnit::Microseconds : timeUnit(connection);
    connection.executeAll((missing.contains(HoursTable) ? hoursStatements(engine) : QStringList())
            + (missing.contains(DaysTable) ? daysStatements(engine, unit) : QStringList()),
        QStringLiteral("Creating the latency history tables"));
    return missing;
}

qint64 hourOf(const QDateTime& time)
{
    const qint64 seconds = time.toSecsSinceEpoch();
    // Whole hours towards the past, also before 1970.
    return seconds >= 0 ? seconds / SecondsPerHour : -((-seconds + SecondsPerHour - 1) / SecondsPerHour);
}

QDateTime hourStart(qint64 hour)
{
    return QDateTime::fromSecsSinceEpoch(hour * SecondsPerHour).toLocalTime();
}

qint64 firstHourOf(qint64 day)
{
    return day * 24;
}

qint64 dayOf(qint64 hour)
{
    return hour >= 0 ? hour / 24 : -((-hour + 23) / 24);
}

SqlStatement selectHours(qint64 deviceKey, qint64 fromHour)
{
    return {hoursQuery(QStringLiteral("PingHours.DeviceID = ?")), {deviceKey, fromHour}};
}

SqlStatement selectHoursOfAddress(const QString& address, qint64 fromHour)
{
    return {hoursQuery(
                QStringLiteral("PingHours.DeviceID in (select AutoInc from AssetList where IPAddress = ?)")),
        {address, fromHour}};
}

SqlStatement selectDays(qint64 deviceKey, qint64 fromDay, bool withDays)
{
    return daysQuery(QStringLiteral("DeviceID = ?"), deviceKey, fromDay, withDays);
}

SqlStatement selectDaysOfAddress(const QString& address, qint64 fromDay, bool withDays)
{
    return daysQuery(QStringLiteral("DeviceID in (select AutoInc from AssetList where IPAddress = ?)"),
        address, fromDay, withDays);
}

RoundTrips roundTrips(DbConnection& connection)
{
    if (!exists(connection))
        return RoundTrips::None;
    return partitioned(connection) ? RoundTrips::PackedHours : RoundTrips::Hours;
}

QString roundTripColumn(RoundTrips where)
{
    const QString latestRow = QStringLiteral(
        "(select Latest.LastMs from %1 Latest where Latest.DeviceID = AssetList.AutoInc and "
        "Latest.LastMs is not null order by Latest.UtcHour desc limit 1)");
    if (where != RoundTrips::PackedHours)
        return latestRow.arg(HoursTable) + QLatin1String(" as RoundTripMs");
    // The days by the primary key, newest first, until one has an answer; in it the last hour
    // with one.
    return QStringLiteral("coalesce(") + latestRow.arg(RowsTable)
        + QStringLiteral(
            ", (select Answer.LastMs from %1 Day cross join lateral (select Hours.LastMs from "
            "unnest(Day.LastMs) with ordinality as Hours(LastMs, Hour) where Hours.LastMs is not null "
            "order by Hours.Hour desc limit 1) Answer where Day.DeviceID = AssetList.AutoInc "
            "order by Day.UtcDay desc limit 1)) as RoundTripMs")
              .arg(PackedTable);
}

BatchTable hours(TimeUnit unit, bool packedLayout)
{
    using Rule = BatchTable::Column::Rule;
    return {packedLayout ? RowsTable : HoursTable, BatchTable::Mode::Upsert,
        {QStringLiteral("DeviceID"), QStringLiteral("UtcHour")},
        {{QStringLiteral("Sent"), Rule::Add}, {QStringLiteral("Answered"), Rule::Add},
            {stored(QStringLiteral("Min"), unit), Rule::Least},
            {stored(QStringLiteral("Sum"), unit), Rule::Add},
            {stored(QStringLiteral("Max"), unit), Rule::Greatest},
            {stored(QStringLiteral("Last"), unit), Rule::SetUnlessNull}}};
}

TimeUnit timeUnit(DbConnection& connection)
{
    if (connection.dialect() != DbEngine::SQLite)
        return TimeUnit::Milliseconds;
    return hasColumn(connection, HoursTable, QStringLiteral("MinUs")) ? TimeUnit::Microseconds
                                                                      : TimeUnit::Milliseconds;
}

QString pruneHours(DbEngine engine, int rows)
{
    return pruneOldest(engine, rows, HoursTable, QStringLiteral("UtcHour"));
}

QString pruneDays(DbEngine engine, int rows)
{
    return pruneOldest(engine, rows, DaysTable, QStringLiteral("UtcDay"));
}

SqlStatement selectHourBefore(DbEngine engine, bool packedLayout, qint64 hour, qint64 fromKey)
{
    if (packedLayout)
        return {
            QStringLiteral(
                "select DeviceID, UtcHour from ((select DeviceID, UtcHour from PingHourRows where UtcHour < "
                "? "
                "and DeviceID >= ? order by DeviceID limit 1) union all (select DeviceID, UtcDay * 24 from "
                "PingHourDays where UtcDay * 24 < ? and DeviceID >= ? order by DeviceID limit 1)) Old "
                "order by DeviceID limit 1"),
            {hour, fromKey, hour, fromKey}};
    if (engine == DbEngine::PostgreSQL)
        return {QStringLiteral("select DeviceID, UtcHour from PingHours where UtcHour < ? and DeviceID >= ? "
                               "order by DeviceID limit 1"),
            {hour, fromKey}};
    return {oldestFrom(HoursTable, QStringLiteral("UtcHour")), {fromKey, hour, hour}};
}

SqlStatement selectDayBefore(qint64 day, qint64 fromKey)
{
    return {oldestFrom(DaysTable, QStringLiteral("UtcDay")), {fromKey, day, day}};
}

QString pruneDaySlice()
{
    return QStringLiteral("delete from PingDays where DeviceID >= ? and DeviceID < ? and UtcDay < ?");
}

QList<SqlStatement> foldHours(
    DbEngine engine, TimeUnit unit, bool packedLayout, qint64 day, qint64 firstKey, qint64 keyEnd)
{
    const QString range = foldRange(engine);
    const QVariantList values {firstHourOf(day), firstHourOf(day + 1), firstKey, keyEnd};
    if (packedLayout)
        // The day's hours that are rows (late ones, or a day not packed yet) and the packed ones,
        // both deleted by the statement that adds them up.
        return {{QStringLiteral(
                     "with FoldedRows as (delete from PingHourRows where %1 returning DeviceID, "
                     "UtcHour, Sent, Answered, MinMs, SumMs, MaxMs), "
                     "FoldedDays as (delete from PingHourDays where UtcDay * 24 >= ? and UtcDay * 24 < ? "
                     "and DeviceID >= ? and DeviceID < ? returning DeviceID, UtcDay, Sent, Answered, "
                     "MinMs, SumMs, MaxMs), "
                     "Folded as (select DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs from "
                     "FoldedRows union all select DeviceID, UtcDay * 24 + Hour - 1, Sent[Hour], "
                     "Answered[Hour], MinMs[Hour], SumMs[Hour], MaxMs[Hour] from FoldedDays cross join "
                     "lateral generate_subscripts(FoldedDays.Sent, 1) as Hour where "
                     "FoldedDays.Sent[Hour] is not null) ")
                     .arg(range)
                + insertDays(QStringLiteral("Folded"), TimeUnit::Milliseconds),
            values + values}};
    if (engine == DbEngine::PostgreSQL)
        return {{QStringLiteral("with Folded as (delete from PingHours where %1 returning DeviceID, UtcHour, "
                                "Sent, Answered, MinMs, SumMs, MaxMs) ")
                     .arg(range)
                + insertDays(QStringLiteral("Folded"), TimeUnit::Milliseconds),
            values}};
    // "where" before "on conflict", or SQLite would read the conflict clause as a join's.
    return {{insertDays(QStringLiteral("PingHours where ") + range, unit), values},
        {QStringLiteral("delete from PingHours where ") + range, values}};
}

QStringList prunePackedLayout(int rows)
{
    return {QStringLiteral("delete from PingHourRows where (DeviceID, UtcHour) in (select DeviceID, UtcHour "
                           "from PingHourRows where UtcHour < ? limit %1)")
                .arg(rows),
        QStringLiteral("delete from PingHourDays where (DeviceID, UtcDay) in (select DeviceID, UtcDay from "
                       "PingHourDays where UtcDay * 24 + 24 <= ? limit %1)")
            .arg(rows)};
}

bool partitioned(DbConnection& connection)
{
    if (connection.dialect() != DbEngine::PostgreSQL)
        return false;
    DbRows rows = connection.run(QStringLiteral(
        "select count(*) from pg_class where oid = to_regclass('pinghourrows') and relkind = 'p'"));
    return rows.next() && rows.value(0).toLongLong() > 0;
}

QList<qint64> createPartitions(DbConnection& connection, qint64 fromDay, qint64 toDay)
{
    const QList<qint64> existing = partitionDays(connection);
    QList<qint64> created;
    for (qint64 day = fromDay; day <= toDay; ++day) {
        if (existing.contains(day))
            continue;
        // A day already packed (a server whose clock is behind): its late hours go to the default
        // partition, from which the fold takes them.
        DbRows packed = connection.run(
            QStringLiteral(
                "select count(*) from (select 1 from PingHourDays where UtcDay = ? limit 1) Packed"),
            {day});
        if (packed.next() && packed.value(0).toLongLong() > 0)
            continue;
        try {
            // Half of each page left free: every pass rewrites the row of its hour, and a new
            // version on the same page (a HOT update) is cleared by the next write to the page,
            // without waiting for vacuum or touching the index.
            connection.execute(
                QStringLiteral("create table if not exists %1 partition of PingHourRows for values "
                               "from (%2) to (%3) with (fillfactor = 50)")
                    .arg(dayPartition(day))
                    .arg(firstHourOf(day))
                    .arg(firstHourOf(day + 1)));
            created << day;
        } catch (const DbError&) {
            // Made by another server at the same moment, or not made: then PingHourRows_Default takes
            // the day's hours, and the operator is told why.
            if (absent(connection, dayPartition(day)))
                throw;
        }
    }
    return created;
}

QList<qint64> dropPartitionsBefore(DbConnection& connection, qint64 day)
{
    QList<qint64> dropped;
    for (const qint64 old : partitionDays(connection)) {
        if (old >= day)
            continue;
        const QString table = dayPartition(old);
        try {
            // The lock on PingHourRows keeps writers out (a late hour waits, then goes to
            // PingHourRows_Default) and a second server's drop waits, then finds the table gone.
            // It is taken on the parent first, as every writer and fold takes its locks: a lock on
            // the partition first would deadlock with a fold that holds the parent and reaches for
            // the partition. It gives up after two seconds rather than hold up the passes behind
            // it, and the next hour tries again.
            bool empty = false;
            connection.inTransaction(
                [&] {
                    connection.execute(QStringLiteral("set local lock_timeout = '2s'"));
                    connection.execute(QStringLiteral("lock table PingHourRows in share row exclusive mode"));
                    DbRows rows
                        = connection.run(QStringLiteral("select count(*) from (select 1 from %1 limit 1) "
                                                        "Rows")
                                             .arg(table));
                    empty = rows.next() && rows.value(0).toLongLong() == 0;
                    if (empty)
                        connection.execute(QStringLiteral("drop table %1").arg(table));
                },
                QStringLiteral("Dropping the folded hours of a day"));
            if (empty)
                dropped << old;
        } catch (const DbError&) {
            if (!absent(connection, table))
                throw;
        }
    }
    return dropped;
}

std::optional<qint64> packDayBefore(DbConnection& connection, qint64 day)
{
    QList<qint64> days = partitionDays(connection);
    std::sort(days.begin(), days.end());
    if (days.isEmpty() || days.first() >= day)
        return std::nullopt;
    const qint64 old = days.first();
    const QString table = dayPartition(old);
    try {
        // Locked as for a drop (see dropPartitionsBefore: the writers wait for the packing, about a
        // second for 10,000 devices, once a day); the hours are packed and their partition dropped
        // in one transaction, so that a server killed half-way leaves the day as it was, and a
        // second server finds the partition gone.
        connection.inTransaction(
            [&] {
                connection.execute(QStringLiteral("set local lock_timeout = '2s'"));
                connection.execute(QStringLiteral("lock table PingHourRows in share row exclusive mode"));
                if (absent(connection, table))
                    return;
                const auto hours = [](const QString& column, const QString& type) -> QString {
                    return QStringLiteral("array_agg(cast(Hours.%1 as %2) order by Hour)").arg(column, type);
                };
                connection.execute(QStringLiteral(
                    "insert into PingHourDays (DeviceID, UtcDay, Sent, Answered, MinMs, SumMs, MaxMs, "
                    "LastMs) select Keys.DeviceID, %2, %4, %5, %6, %7, %8, %9 from (select distinct "
                    "DeviceID from %1) Keys cross join generate_series(0, 23) as Hour left join %1 Hours "
                    "on Hours.DeviceID = Keys.DeviceID and Hours.UtcHour = %3 + Hour group by "
                    "Keys.DeviceID")
                                       .arg(table, QString::number(old), QString::number(firstHourOf(old)),
                                           hours(QStringLiteral("Sent"), QStringLiteral("smallint")),
                                           hours(QStringLiteral("Answered"), QStringLiteral("smallint")),
                                           hours(QStringLiteral("MinMs"), QStringLiteral("real")),
                                           hours(QStringLiteral("SumMs"), QStringLiteral("double precision")),
                                           hours(QStringLiteral("MaxMs"), QStringLiteral("real")),
                                           hours(QStringLiteral("LastMs"), QStringLiteral("real"))));
                connection.execute(QStringLiteral("drop table %1").arg(table));
            },
            QStringLiteral("Packing the hours of a day"));
    } catch (const DbError&) {
        if (!absent(connection, table))
            throw;
    }
    return old;
}

QStringList convert(DbConnection& connection)
{
    QStringList converted;
    const DbEngine engine = connection.dialect();
    const QString hourColumns
        = QStringLiteral("DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs, LastMs");
    if (engine == DbEngine::SQLite) {
        const QStringList counts {QStringLiteral("Sent"), QStringLiteral("Answered")};
        const QStringList times {QStringLiteral("Min"), QStringLiteral("Sum"), QStringLiteral("Max")};
        connection.inWriteTransaction(
            [&] {
                const auto earlier = [&](const QString& table) {
                    return connection.hasTable(table)
                        && !hasColumn(connection, table, QStringLiteral("MinUs"));
                };
                if (earlier(HoursTable)) {
                    rebuild(connection, HoursTable,
                        hoursTable(engine, HoursTable + QStringLiteral("_Rebuilt")),
                        QStringList {QStringLiteral("DeviceID"), QStringLiteral("UtcHour")} + counts,
                        times + QStringList {QStringLiteral("Last")});
                    converted << HoursTable;
                }
                if (earlier(DaysTable)) {
                    rebuild(connection, DaysTable, daysTable(engine, DaysTable + QStringLiteral("_Rebuilt")),
                        QStringList {QStringLiteral("DeviceID"), QStringLiteral("UtcDay")} + counts, times);
                    converted << DaysTable;
                }
            },
            QStringLiteral("Converting the latency history tables"));
        return converted;
    }
    if (engine != DbEngine::PostgreSQL || !connection.hasTable(HoursTable) || partitioned(connection))
        return converted;
    connection.inTransaction(
        [&] {
            // The old table and its indexes step aside under other names, the view takes the name,
            // the rows' table a partition for each day that has hours, and every row moves over
            // (the server packs the days that are over from its next pass on).
            connection.execute(QStringLiteral("alter table PingHours rename to PingHours_Earlier"));
            connection.execute(
                QStringLiteral("alter index if exists pinghours_pkey rename to pinghours_earlier_pkey"));
            connection.execute(QStringLiteral("drop index if exists pinghours_utchour"));
            for (const QString& statement : hoursStatements(engine))
                connection.execute(statement);
            // The latest days with hours at most: hours far apart from them stay in the default
            // partition until they are folded.
            QList<qint64> days;
            DbRows found
                = connection.run(QStringLiteral("select distinct floor(UtcHour / 24.0) as UtcDay from "
                                                "PingHours_Earlier order by UtcDay desc limit %1")
                                     .arg(MostConvertedDays));
            while (found.next())
                days << found.value(0).toLongLong();
            for (const qint64 day : std::as_const(days))
                createPartitions(connection, day, day);
            connection.execute(
                QStringLiteral("insert into PingHourRows (%1) select %1 from PingHours_Earlier")
                    .arg(hourColumns));
            connection.execute(QStringLiteral("drop table PingHours_Earlier"));
            if (connection.hasTable(DaysTable))
                connection.execute(QStringLiteral("alter table PingDays alter column MinMs type real, "
                                                  "alter column MaxMs type real"));
        },
        QStringLiteral("Converting the latency history tables"));
    return {HoursTable};
}

} // namespace LatencyHistory
