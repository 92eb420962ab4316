#include "inventory/LatencyHistory.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"

namespace
{

const QString HoursTable = QStringLiteral("PingHours");
const QString DaysTable = QStringLiteral("PingDays");

// An hour row is the device's key, the hour, two counts, three times and the last answer's: the
// average is the sum over the answers, so that a later pass of the same hour adds to it. The
// last answer lives here rather than in a table of its own: one row a device and pass to write,
// not two.
QString hoursTable(const QString& real)
{
    return QStringLiteral("create table if not exists PingHours ("
                          "DeviceID integer not null, "
                          "UtcHour bigint not null, "
                          "Sent integer not null default 0, "
                          "Answered integer not null default 0, "
                          "MinMs %1, "
                          "SumMs %1 not null default 0, "
                          "MaxMs %1, "
                          "LastMs %1, "
                          "primary key (DeviceID, UtcHour))")
        .arg(real);
}

// A day row is its hours added up. The last answer stays with the hours: a device not pinged for
// longer than the hours are kept has no last round-trip time, as one never answered.
QString daysTable(const QString& real)
{
    return QStringLiteral("create table if not exists PingDays ("
                          "DeviceID integer not null, "
                          "UtcDay integer not null, "
                          "Sent integer not null default 0, "
                          "Answered integer not null default 0, "
                          "MinMs %1, "
                          "SumMs %1 not null default 0, "
                          "MaxMs %1, "
                          "primary key (DeviceID, UtcDay))")
        .arg(real);
}

// The clean-up removes the oldest rows of all devices. Rows are written in the order of their
// time, so on PostgreSQL a block range index finds them at a fraction of a B-tree's cost to keep.
QString timeIndex(DbEngine engine, const QString& table, const QString& column)
{
    return QStringLiteral("create index if not exists %1_%2 on %1 %3(%2)")
        .arg(table, column, engine == DbEngine::PostgreSQL ? QStringLiteral("using brin ") : QString());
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
QString pruneOldest(DbEngine engine, int rows, const QString& table, const QString& column)
{
    if (engine == DbEngine::PostgreSQL)
        return QStringLiteral("delete from %2 where ctid = any(array(select ctid from %2 "
                              "where %3 < ? limit %1))")
            .arg(rows)
            .arg(table, column);
    return QStringLiteral("delete from %2 where rowid in (select rowid from %2 where %3 < ? limit %1)")
        .arg(rows)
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

// The day rows of the hours that source holds, added to the rows that are there.
QString insertDays(const QString& source)
{
    const auto least = [](const QString& column, const QString& comparison) {
        return QStringLiteral("%1 = case when excluded.%1 is null or PingDays.%1 %2 excluded.%1 "
                              "then PingDays.%1 else excluded.%1 end")
            .arg(column, comparison);
    };
    return QStringLiteral(
        "insert into PingDays (DeviceID, UtcDay, Sent, Answered, MinMs, SumMs, MaxMs) "
        "select DeviceID, UtcHour / 24, sum(Sent), sum(Answered), min(MinMs), sum(SumMs), "
        "max(MaxMs) from %1 group by DeviceID, UtcHour / 24 "
        "on conflict (DeviceID, UtcDay) do update set Sent = PingDays.Sent + excluded.Sent, "
        "Answered = PingDays.Answered + excluded.Answered, SumMs = PingDays.SumMs + "
        "excluded.SumMs, %2, %3")
        .arg(source, least(QStringLiteral("MinMs"), QStringLiteral("<=")),
            least(QStringLiteral("MaxMs"), QStringLiteral(">=")));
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
    return QStringLiteral("%1 has the table %2, but %3 may not read or write it; its owner grants "
                          "that with: GRANT SELECT, INSERT, UPDATE, DELETE ON %2 TO %4")
        .arg(connection.describe(), table, role, grantee);
}

} // namespace

namespace LatencyHistory
{

QStringList schemaStatements(DbEngine engine)
{
    const QString real
        = engine == DbEngine::PostgreSQL ? QStringLiteral("double precision") : QStringLiteral("double");
    return {hoursTable(real), timeIndex(engine, HoursTable, QStringLiteral("UtcHour")), daysTable(real),
        timeIndex(engine, DaysTable, QStringLiteral("UtcDay"))};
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
    // Each statement leaves a table that is there alone.
    connection.executeAll(
        schemaStatements(connection.dialect()), QStringLiteral("Creating the latency history tables"));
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

QString roundTripColumn()
{
    return QStringLiteral("PingHours.LastMs as RoundTripMs");
}

QString roundTripJoin()
{
    return QStringLiteral(
        " left join PingHours on PingHours.DeviceID = AssetList.AutoInc and PingHours.UtcHour = "
        "(select max(Latest.UtcHour) from PingHours Latest where Latest.DeviceID = AssetList.AutoInc "
        "and Latest.LastMs is not null)");
}

BatchTable hours()
{
    using Rule = BatchTable::Column::Rule;
    return {QStringLiteral("PingHours"), BatchTable::Mode::Upsert,
        {QStringLiteral("DeviceID"), QStringLiteral("UtcHour")},
        {{QStringLiteral("Sent"), Rule::Add}, {QStringLiteral("Answered"), Rule::Add},
            {QStringLiteral("MinMs"), Rule::Least}, {QStringLiteral("SumMs"), Rule::Add},
            {QStringLiteral("MaxMs"), Rule::Greatest}, {QStringLiteral("LastMs"), Rule::SetUnlessNull}}};
}

QString pruneHours(DbEngine engine, int rows)
{
    return pruneOldest(engine, rows, HoursTable, QStringLiteral("UtcHour"));
}

QString pruneDays(DbEngine engine, int rows)
{
    return pruneOldest(engine, rows, DaysTable, QStringLiteral("UtcDay"));
}

QString selectHourBefore()
{
    return QStringLiteral("select DeviceID, UtcHour from PingHours where UtcHour < ? limit 1");
}

QStringList foldHours(DbEngine engine)
{
    const QString range = foldRange(engine);
    if (engine == DbEngine::PostgreSQL)
        return {QStringLiteral("with Folded as (delete from PingHours where %1 returning DeviceID, UtcHour, "
                               "Sent, Answered, MinMs, SumMs, MaxMs) ")
                    .arg(range)
            + insertDays(QStringLiteral("Folded"))};
    // "where" before "on conflict", or SQLite would read the conflict clause as a join's.
    return {insertDays(QStringLiteral("PingHours where ") + range),
        QStringLiteral("delete from PingHours where ") + range};
}

} // namespace LatencyHistory
