#include "inventory/LatencyHistory.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"

namespace
{

const QString HoursTable = QStringLiteral("PingHours");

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

// The clean-up removes the oldest hours of all devices. Rows are written hour after hour, so on
// PostgreSQL a block range index finds them at a fraction of a B-tree's cost to keep.
QString hourIndex(DbEngine engine)
{
    return QStringLiteral("create index if not exists PingHours_UtcHour on PingHours %1(UtcHour)")
        .arg(engine == DbEngine::PostgreSQL ? QStringLiteral("using brin ") : QString());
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

} // namespace

namespace LatencyHistory
{

QStringList schemaStatements(DbEngine engine)
{
    const QString real
        = engine == DbEngine::PostgreSQL ? QStringLiteral("double precision") : QStringLiteral("double");
    return {hoursTable(real), hourIndex(engine)};
}

bool exists(DbConnection& connection)
{
    return connection.hasTable(HoursTable);
}

QString unusableReason(DbConnection& connection)
{
    if (exists(connection))
        return {};
    if (!connection.listsTable(HoursTable))
        return QStringLiteral("%1 has no table PingHours (\"vigilo-admin upgrade\" adds it)")
            .arg(connection.describe());
    const QString user = connection.userName();
    const QString role
        = user.isEmpty() ? QStringLiteral("this user") : QStringLiteral("the role \"%1\"").arg(user);
    const QString grantee = user.isEmpty() ? QStringLiteral("<role>") : QStringLiteral("\"%1\"").arg(user);
    return QStringLiteral("%1 has the table PingHours, but %2 may not read or write it; its owner grants "
                          "that with: GRANT SELECT, INSERT, UPDATE, DELETE ON PingHours TO %3")
        .arg(connection.describe(), role, grantee);
}

bool create(DbConnection& connection)
{
    if (exists(connection))
        return false;
    if (connection.listsTable(HoursTable))
        throw DbError(unusableReason(connection));
    connection.inTransaction(
        [&connection] {
            for (const QString& statement : schemaStatements(connection.dialect()))
                connection.execute(statement);
        },
        QStringLiteral("Creating the latency history table"));
    return true;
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

QString roundTripText(double milliseconds)
{
    // As many decimals as make a difference: 0.05 ms on a LAN, 23.4 ms, 250 ms across the world.
    const int decimals = milliseconds < 10 ? 2 : milliseconds < 100 ? 1 : 0;
    return QString::number(milliseconds, 'f', decimals) + QStringLiteral(" ms");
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
    if (engine == DbEngine::PostgreSQL)
        return QStringLiteral("delete from PingHours where ctid = any(array(select ctid from PingHours "
                              "where UtcHour < ? limit %1))")
            .arg(rows);
    return QStringLiteral("delete from PingHours where rowid in (select rowid from PingHours where "
                          "UtcHour < ? limit %1)")
        .arg(rows);
}

} // namespace LatencyHistory
