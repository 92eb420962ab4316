/*
 * Updates rows of one table by a single key: outside PostgreSQL add() runs one prepared statement
 * per row at once, on PostgreSQL rows wait until ArrayRows have come or finish() is called and go
 * as one array per column. The one prepared statement is made on first use and kept in FStatement.
 */
#include "platform/db/BulkUpdate.h"

#include "platform/db/DbConnection.h"
#include "platform/db/PgArrays.h"
#include "platform/db/PreparedStatement.h"

#include <utility>

namespace
{

constexpr int ArrayRows = 5000;

} // namespace

BulkUpdate::BulkUpdate(
    DbConnection& connection, QString table, QString keyColumn, QStringList columns, QString what)
    : FConnection(connection)
    , FTable(std::move(table))
    , FKeyColumn(std::move(keyColumn))
    , FColumns(std::move(columns))
    , FWhat(std::move(what))
    // Through ODBC the driver's own binding decides what an array parameter is.
    , FArrays(connection.engine() == DbEngine::PostgreSQL)
{
}

BulkUpdate::~BulkUpdate() = default;

QString BulkUpdate::rowStatement() const
{
    // Columns a, b and key id give "update t set a = ?, b = ? where id = ?", matching a row's
    // columns then its key.
    return QStringLiteral("update %1 set %2 = ? where %3 = ?")
        .arg(FTable, FColumns.join(QStringLiteral(" = ?, ")), FKeyColumn);
}

QString BulkUpdate::arrayStatement()
{
    const QStringList names = FColumns + QStringList {FKeyColumn};
    QStringList assignments;
    for (const QString& column : FColumns)
        assignments.append(QStringLiteral("%1 = v.%1").arg(column));
    // The unnest columns take the table's own names, key last, so each assignment reads v.<name>
    // and the key matches v.<key>.
    return QStringLiteral("update %1 set %2 from unnest(%3) as v(%4) where %1.%5 = v.%5")
        .arg(FTable, assignments.join(QStringLiteral(", ")),
            PgArrays::Parameters(FConnection, FTable, names, FWhat).join(QStringLiteral(", ")),
            names.join(QStringLiteral(", ")), FKeyColumn);
}

void BulkUpdate::add(const QVariantList& row)
{
    if (!FArrays) {
        if (!FStatement)
            FStatement = std::make_unique<PreparedStatement>(FConnection, rowStatement());
        FStatement->execute(row, FWhat);
        return;
    }
    FPending.append(row);
    if (FPending.size() >= ArrayRows)
        finish();
}

void BulkUpdate::finish()
{
    if (FPending.isEmpty())
        return;
    if (!FStatement)
        FStatement = std::make_unique<PreparedStatement>(FConnection, arrayStatement());
    FStatement->execute(PgArrays::Values(FPending, FColumns.size() + 1), FWhat);
    FPending.clear();
}
