/*
 * Records each pinging server as one row of PingServers and reads the rows back for whoever
 * inspects the inventory. Every value passes through the shared Columns list: write binds its
 * values in that order, and read takes them back by the same index. Times are stored as epoch
 * seconds, an invalid time as NULL, and the site list as one newline-joined text. The table is
 * optional, so callers check exists or call create before write or read.
 */
#include "inventory/PingServers.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbRows.h"

namespace
{

// Used only for the catalogue lookup in exists; the statements spell the table name out.
const QString Table = QStringLiteral("PingServers");
// The order here fixes the bind order in write and the value indexes in read, so a column added
// here must be added in both. Server comes first because write leaves the key out of its update
// list.
const QString Columns = QStringLiteral("Server, Host, ProcessId, Started, Sites, Version, AlertsDigest, "
                                       "Pinging, LastPass, PassSeconds, PassDevices, PassFailures, "
                                       "AlertRuns, Status");
// Site names cannot hold a line break: a settings value is one line.
const QChar SiteSeparator = u'\n';

// Times are seconds since 1970 in UTC: servers in other time zones read the same instant.
QVariant seconds(const QDateTime& time)
{
    // An invalid time goes in as a null of the integer type rather than as 0, so Started and
    // LastPass can say "never".
    return time.isValid() ? QVariant(time.toSecsSinceEpoch()) : QVariant(QMetaType(QMetaType::LongLong));
}

QDateTime fromSeconds(const QVariant& value)
{
    // The inverse of seconds: NULL comes back as an invalid QDateTime, which ServerRoll::silent
    // and PassFigures treat as "no pass yet".
    return value.isNull() ? QDateTime() : QDateTime::fromSecsSinceEpoch(value.toLongLong());
}

} // namespace

namespace PingServers
{

QStringList schemaStatements(DbEngine engine)
{
    // PostgreSQL has no type named plain double, so the real column's type name depends on the
    // engine.
    const QString real
        = engine == DbEngine::PostgreSQL ? QStringLiteral("double precision") : QStringLiteral("double");
    return {QStringLiteral("create table if not exists PingServers ("
                           "Server varchar(600) not null primary key, "
                           "Host varchar(255) not null, "
                           "ProcessId bigint not null, "
                           "Started bigint not null, "
                           "Sites text, "
                           "Version varchar(40), "
                           "AlertsDigest varchar(64), "
                           "Pinging integer not null, "
                           "LastPass bigint, "
                           "PassSeconds %1, "
                           "PassDevices bigint, "
                           "PassFailures bigint, "
                           "AlertRuns bigint, "
                           "Status text)")
                .arg(real)};
}

bool exists(DbConnection& connection)
{
    // Looked up in the catalogue: readers ask often, and a failed select of a missing table would
    // leave an error in the database's log each time.
    return connection.listsTable(Table);
}

bool create(DbConnection& connection)
{
    // Checked first so that the answer can tell a fresh table from an existing one; the statements
    // themselves would succeed either way.
    if (exists(connection))
        return false;
    connection.executeAll(
        schemaStatements(connection.dialect()), QStringLiteral("Creating the table of servers"));
    return true;
}

void write(DbConnection& connection, const Server& server)
{
    // One statement, no transaction: a server writes its row while its connection may be failing,
    // and a lone statement fails cleanly.
    static const QString upsert = []() -> QString {
        // Builds "Host = excluded.Host, ProcessId = excluded.ProcessId, …" for every column but
        // Server, so a conflict on the key overwrites the whole row.
        QStringList updates;
        for (const QString& column : Columns.split(QStringLiteral(", ")).mid(1))
            updates << column + QStringLiteral(" = excluded.") + column;
        return QStringLiteral("insert into PingServers (") + Columns
            + QStringLiteral(
                ") values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?) on conflict (Server) do update set ")
            + updates.join(QStringLiteral(", "));
    }();
    // The fourteen values follow Columns one for one; pinging is stored as 1 or 0 in the integer
    // column.
    connection.execute(upsert,
        {server.key, server.host, server.processId, seconds(server.started), server.sites.join(SiteSeparator),
            server.version, server.alertsDigest, server.pinging ? 1 : 0, seconds(server.pass.ended),
            server.pass.seconds, server.pass.devices, server.pass.failures, server.alertRuns, server.status});
}

void remove(DbConnection& connection, const QString& key)
{
    connection.execute(QStringLiteral("delete from PingServers where Server = ?"), {key});
}

int forgetSilentSince(DbConnection& connection, const QDateTime& time)
{
    // A server that has never ended a pass has a NULL LastPass and is judged by when it started
    // instead.
    return connection.execute(
        QStringLiteral("delete from PingServers where coalesce(LastPass, Started) < ?"), {seconds(time)});
}

QList<Server> read(DbConnection& connection)
{
    DbRows rows = connection.run(
        QStringLiteral("select ") + Columns + QStringLiteral(" from PingServers order by Host, Server"));
    QList<Server> servers;
    while (rows.next()) {
        Server server;
        server.key = rows.value(0).toString();
        server.host = rows.value(1).toString();
        server.processId = rows.value(2).toLongLong();
        server.started = fromSeconds(rows.value(3));
        const QString sites = rows.value(4).toString();
        // Splitting an empty text would give one empty site name; the empty list is what means
        // every site.
        server.sites = sites.isEmpty() ? QStringList() : sites.split(SiteSeparator);
        server.version = rows.value(5).toString();
        server.alertsDigest = rows.value(6).toString();
        server.pinging = rows.value(7).toInt() != 0;
        server.pass.ended = fromSeconds(rows.value(8));
        server.pass.seconds = rows.value(9).toDouble();
        server.pass.devices = rows.value(10).toLongLong();
        server.pass.failures = rows.value(11).toLongLong();
        server.alertRuns = rows.value(12).toLongLong();
        server.status = rows.value(13).toString();
        servers << server;
    }
    return servers;
}

int shortestInterval(DbConnection& connection)
{
    DbRows rows
        = connection.run(QStringLiteral("select min(PingInterval) from AssetList where PingInterval > 0"));
    // min over no matching rows still yields one row holding NULL, which toInt turns into the
    // promised 0.
    return rows.next() ? rows.value(0).toInt() : 0;
}

} // namespace PingServers
