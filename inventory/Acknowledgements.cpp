/*
 * Keeps the operators' acknowledgements in PingAcks, one row a device, each holding the device's
 * AssetList.LastPing as it was when acknowledged. acknowledge writes or replaces the row and
 * resets Told to 0. standing and untold read rows through StandsJoin, which keeps only those whose
 * device has not answered since. claimTold flips Told from 0 to 1 for exactly one caller.
 * clearAnswered deletes the rows that StandsJoin would drop. exists and create let a caller set
 * the table up.
 */
#include "inventory/Acknowledgements.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"

namespace
{

// The name given to listsTable and createTable; the SQL texts below spell the table out
// themselves.
const QString Table = QStringLiteral("PingAcks");

// An acknowledgement stands while the device has not answered since: its LastPing is still at
// most the one copied with it.
const QString StandsJoin
    = QStringLiteral(" from PingAcks join AssetList on AssetList.AutoInc = PingAcks.Device"
                     " where coalesce(AssetList.LastPing, 0) <= PingAcks.LastAnswer");

// Reads the first four columns in the order Device, AckedBy, AckedAt, Comment, which standing and
// untold both select first. AckedAt holds seconds since the epoch and comes back as UTC.
Acknowledgements::Ack ackOf(const DbRows& rows)
{
    return {rows.value(0).toLongLong(), rows.value(1).toString(),
        QDateTime::fromSecsSinceEpoch(rows.value(2).toLongLong(), Qt::UTC), rows.value(3).toString()};
}

} // namespace

namespace Acknowledgements
{

QStringList schemaStatements(DbEngine engine)
{
    // LastAnswer holds a LastPing day count, a floating-point value; PostgreSQL spells the type
    // "double precision", and any other engine gets "double".
    const QString real
        = engine == DbEngine::PostgreSQL ? QStringLiteral("double precision") : QStringLiteral("double");
    // Device as primary key allows one row a device, which the "on conflict (Device)" of
    // acknowledge relies on; "if not exists" makes the statement harmless on an existing table.
    return {QStringLiteral("create table if not exists PingAcks ("
                           "Device integer not null primary key, "
                           "AckedBy varchar(100) not null, "
                           "AckedAt bigint not null, "
                           "Comment varchar(200), "
                           "LastAnswer %1 not null, "
                           "Told integer not null default 0)")
                .arg(real)};
}

bool exists(DbConnection& connection)
{
    return connection.listsTable(Table);
}

bool create(DbConnection& connection)
{
    return connection.createTable(
        Table, schemaStatements(connection.dialect()), QStringLiteral("Creating the table of acknowledgements"));
}

// The insert selects from AssetList, so an unknown device yields no row and the result is false.
// The values follow the placeholders: by (cut to the column's 100 characters), the seconds, the
// comment (cut to CommentWidth), then the device. A repeated acknowledgement resets Told to 0, so
// it is told again.
bool acknowledge(
    DbConnection& connection, qint64 device, const QString& by, const QString& comment, const QDateTime& at)
{
    // One statement copies the device's LastPing as it is at this moment: an answer written
    // before it clears nothing it should not.
    return connection.execute(
               QStringLiteral("insert into PingAcks (Device, AckedBy, AckedAt, Comment, LastAnswer, Told) "
                              "select AutoInc, ?, ?, ?, coalesce(LastPing, 0), 0 from AssetList "
                              "where AutoInc = ? on conflict (Device) do update set "
                              "AckedBy = excluded.AckedBy, AckedAt = excluded.AckedAt, "
                              "Comment = excluded.Comment, LastAnswer = excluded.LastAnswer, Told = 0"),
               {by.left(100), at.toSecsSinceEpoch(), comment.left(CommentWidth), device})
        > 0;
}

bool withdraw(DbConnection& connection, qint64 device)
{
    // False when no row was deleted.
    return connection.execute(QStringLiteral("delete from PingAcks where Device = ?"), {device}) > 0;
}

QMap<qint64, Ack> standing(DbConnection& connection)
{
    // Told plays no part here; a told acknowledgement still stands until the device answers.
    DbRows rows = connection.run(
        QStringLiteral("select PingAcks.Device, PingAcks.AckedBy, PingAcks.AckedAt, PingAcks.Comment")
        + StandsJoin);
    QMap<qint64, Ack> acks;
    while (rows.next()) {
        const Ack ack = ackOf(rows);
        acks.insert(ack.device, ack);
    }
    return acks;
}

QList<Untold> untold(DbConnection& connection, const QStringList& sites)
{
    QString sql
        = QStringLiteral("select PingAcks.Device, PingAcks.AckedBy, PingAcks.AckedAt, PingAcks.Comment, "
                         "AssetList.IPAddress, AssetList.DeviceName, AssetList.SiteName, "
                         "AssetList.Role, AssetList.LastPing")
        + StandsJoin + QStringLiteral(" and PingAcks.Told = 0");
    QVariantList values;
    // One placeholder per site, bound in the same order; for sites {"A", "B"} the text gains " and
    // AssetList.SiteName in (?, ?)".
    if (!sites.isEmpty()) {
        sql += QStringLiteral(" and AssetList.SiteName in (")
            + QStringList(sites.size(), QStringLiteral("?")).join(QStringLiteral(", ")) + u')';
        values = QVariantList(sites.begin(), sites.end());
    }
    // Oldest acknowledgement first.
    DbRows rows = connection.run(sql + QStringLiteral(" order by PingAcks.AckedAt"), values);
    QList<Untold> acks;
    while (rows.next())
        acks.append(
            {ackOf(rows), rows.value(4).toString(), rows.value(5).toString(), rows.value(6).toString(),
                rows.value(7).toString(), rows.isNull(8) ? 0.0 : rows.value(8).toDouble()});
    return acks;
}

// Exactly one changed row means this caller flipped Told. A second server running the same update
// finds Told = 1 and gets 0.
bool claimTold(DbConnection& connection, const Ack& ack)
{
    // The acknowledgement as read: one given again since is told in its own turn.
    return connection.execute(
               QStringLiteral("update PingAcks set Told = 1 where Device = ? and AckedAt = ? and Told = 0"),
               {ack.device, ack.at.toSecsSinceEpoch()})
        == 1;
}

// The "not exists" covers both cases: a deleted device has no AssetList row, and a device that
// answered has LastPing above LastAnswer.
int clearAnswered(DbConnection& connection)
{
    // Read first: a server calls this after every pass, and a write would wait on a database that
    // another program holds locked, where a read does not.
    const QString answered = QStringLiteral(
        " from PingAcks where not exists (select 1 from AssetList where AssetList.AutoInc = "
        "PingAcks.Device and coalesce(AssetList.LastPing, 0) <= PingAcks.LastAnswer)");
    DbRows rows = connection.run(QStringLiteral("select count(*)") + answered);
    const bool any = rows.next() && rows.value(0).toLongLong() > 0;
    // The select is finished before the delete runs on the same connection; the result is the
    // delete's count, or 0 when the count found nothing.
    rows.finish();
    return any ? connection.execute(QStringLiteral("delete") + answered) : 0;
}

} // namespace Acknowledgements
