#include "platform/db/BulkInsert.h"

#include "platform/db/DbConnection.h"
#include "platform/db/PgArrays.h"
#include "platform/db/PreparedStatement.h"

#include <algorithm>
#include <utility>

namespace
{

// SQLite takes at most 32766 values a statement; beyond a hundred rows a statement is no faster.
constexpr int MostValues = 32000;
constexpr int MostRows = 100;
// The arrays of PostgreSQL: a few thousand rows a statement.
constexpr int ArrayRows = 5000;

} // namespace

BulkInsert::BulkInsert(DbConnection& connection, QString table, QStringList columns, QString what)
    : FConnection(connection)
    , FTable(std::move(table))
    , FColumns(std::move(columns))
    , FWhat(std::move(what))
    // Through ODBC the driver's own binding decides what an array parameter is.
    , FArrays(connection.engine() == DbEngine::PostgreSQL)
{
}

BulkInsert::~BulkInsert() = default;

int BulkInsert::rowsPerStatement() const
{
    if (FArrays)
        return ArrayRows;
    return std::clamp(MostValues / static_cast<int>(std::max<qsizetype>(FColumns.size(), 1)), 1, MostRows);
}

QString BulkInsert::valuesStatement(int rows) const
{
    const QString row = u'(' + QStringList(FColumns.size(), QStringLiteral("?")).join(u',') + u')';
    return QStringLiteral("insert into %1 (%2) values ").arg(FTable, FColumns.join(QStringLiteral(", ")))
        + QStringList(rows, row).join(u',');
}

QString BulkInsert::arrayStatement()
{
    const QStringList arrays = PgArrays::Parameters(FConnection, FTable, FColumns, FWhat);
    // In the arrays' order, so that keys are given in the order the rows came.
    return QStringLiteral(
        "insert into %1 (%2) select %2 from unnest(%3) with ordinality as v(%2, n) order by n")
        .arg(FTable, FColumns.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")));
}

void BulkInsert::add(const QVariantList& row)
{
    FPending.append(row);
    if (FPending.size() >= rowsPerStatement())
        write();
}

void BulkInsert::finish()
{
    if (!FPending.isEmpty())
        write();
}

void BulkInsert::write()
{
    if (FArrays) {
        if (!FFull)
            FFull = std::make_unique<PreparedStatement>(FConnection, arrayStatement());
        FFull->execute(PgArrays::Values(FPending, FColumns.size()), FWhat);
    } else {
        QVariantList values;
        for (const QVariantList& row : std::as_const(FPending))
            values += row;
        const bool full = FPending.size() == rowsPerStatement();
        if (full && !FFull)
            FFull = std::make_unique<PreparedStatement>(FConnection, valuesStatement(rowsPerStatement()));
        if (full)
            FFull->execute(values, FWhat);
        else
            PreparedStatement(FConnection, valuesStatement(static_cast<int>(FPending.size())))
                .execute(values, FWhat);
    }
    FPending.clear();
}
