/*
 * Installs a counting table and an after-update trigger on AssetList, in a PostgreSQL form and a
 * plain SQL form, then answers queries on the rows the trigger added; each row holds the device's
 * AutoInc and the PingedAt written.
 */
#include "tests/support/PingWrites.h"

#include "platform/db/DbConnection.h"

PingWrites::PingWrites(DbConnection& connection)
    : FConnection(connection)
{
    // "update of PingedAt" fires for every row whose update names the column, whatever its value:
    // two writes of the same time count twice.
    if (connection.dialect() == DbEngine::PostgreSQL) {
        // PostgreSQL triggers call a function instead of carrying a body, and an after trigger's
        // return value is ignored, hence return null.
        connection.execute(
            QStringLiteral("create table PingWrites (Device integer not null, PingedAt double precision)"));
        connection.execute(QStringLiteral(
            "create function PingWritten() returns trigger language plpgsql as "
            "$$ begin insert into PingWrites values (new.AutoInc, new.PingedAt); return null; end $$"));
        connection.execute(QStringLiteral("create trigger PingWritten after update of PingedAt on AssetList "
                                          "for each row execute function PingWritten()"));
    } else {
        connection.execute(
            QStringLiteral("create table PingWrites (Device integer not null, PingedAt double)"));
        connection.execute(
            QStringLiteral("create trigger PingWritten after update of PingedAt on AssetList "
                           "begin insert into PingWrites values (new.AutoInc, new.PingedAt); end"));
    }
}

QHash<qint64, int> PingWrites::perDevice()
{
    QHash<qint64, int> writes;
    // Devices never written are absent from the hash rather than mapped to 0.
    DbRows rows = FConnection.run(QStringLiteral("select Device, count(*) from PingWrites group by Device"));
    while (rows.next())
        writes.insert(rows.value(0).toLongLong(), rows.value(1).toInt());
    return writes;
}

int PingWrites::at(double pingedAt)
{
    DbRows rows
        = FConnection.run(QStringLiteral("select count(*) from PingWrites where PingedAt = ?"), {pingedAt});
    return rows.next() ? rows.value(0).toInt() : 0;
}

void PingWrites::clear()
{
    // Only the rows go; table and trigger stay, so counting starts again from zero.
    FConnection.execute(QStringLiteral("delete from PingWrites"));
}
