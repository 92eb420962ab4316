#include "platform/db/BulkInsert.h"

#include "platform/db/DbConnection.h"
#include "platform/db/PreparedStatement.h"

#include <algorithm>
#include <utility>

namespace
{

// SQLite takes at most 32766 values a statement, PostgreSQL 65535; beyond a few hundred rows a
// statement is no faster.
constexpr int MostValues = 32000;
constexpr int MostRows = 500;

} // namespace

BulkInsert::BulkInsert(DbConnection& connection, QString table, QStringList columns, QString what)
    : FConnection(connection)
    , FTable(std::move(table))
    , FColumns(std::move(columns))
    , FWhat(std::move(what))
    , FRowsPerStatement(
          std::clamp(MostValues / static_cast<int>(std::max<qsizetype>(FColumns.size(), 1)), 1, MostRows))
{
}

BulkInsert::~BulkInsert() = default;

QString BulkInsert::statementFor(int rows) const
{
    const QString row = u'(' + QStringList(FColumns.size(), QStringLiteral("?")).join(u',') + u')';
    return QStringLiteral("insert into %1 (%2) values ").arg(FTable, FColumns.join(QStringLiteral(", ")))
        + QStringList(rows, row).join(u',');
}

void BulkInsert::add(const QVariantList& row)
{
    FPending += row;
    if (++FPendingRows < FRowsPerStatement)
        return;
    if (!FFull)
        FFull = std::make_unique<PreparedStatement>(FConnection, statementFor(FRowsPerStatement));
    FFull->execute(FPending, FWhat);
    FPending.clear();
    FPendingRows = 0;
}

void BulkInsert::finish()
{
    if (FPendingRows == 0)
        return;
    PreparedStatement(FConnection, statementFor(FPendingRows)).execute(FPending, FWhat);
    FPending.clear();
    FPendingRows = 0;
}
