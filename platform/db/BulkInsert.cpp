#include "platform/db/BulkInsert.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/PreparedStatement.h"

#include <QLocale>

#include <algorithm>
#include <utility>

namespace
{

// SQLite takes at most 32766 values a statement; beyond a hundred rows a statement is no faster.
constexpr int MostValues = 32000;
constexpr int MostRows = 100;
// The arrays of PostgreSQL: a few thousand rows a statement.
constexpr int ArrayRows = 5000;

// An element of a PostgreSQL array literal: NULL bare, numbers in their shortest exact form,
// text quoted with its quotes and backslashes escaped.
QString arrayElement(const QVariant& value)
{
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Double:
        return QString::number(value.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Bool:
        return QString::number(value.toLongLong());
    default:
        break;
    }
    QString text = value.toString();
    text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    text.replace(QStringLiteral("\""), QStringLiteral("\\\""));
    return u'"' + text + u'"';
}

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
    // Each array is cast to its column's type as the table declares it.
    DbRows declared = FConnection.run(
        QStringLiteral("select attname, format_type(atttypid, atttypmod) from pg_attribute "
                       "where attrelid = cast(? as regclass) and attnum > 0 and not attisdropped"),
        {FTable});
    QHash<QString, QString> types;
    while (declared.next())
        types.insert(declared.value(0).toString().toLower(), declared.value(1).toString());
    QStringList arrays;
    for (const QString& column : FColumns) {
        const QString type = types.value(column.toLower());
        if (type.isEmpty())
            throw DbError(QStringLiteral("%1 failed on %2: the table %3 has no column %4")
                              .arg(FWhat, FConnection.describe(), FTable, column));
        arrays.append(QStringLiteral("cast(? as %1[])").arg(type));
    }
    // In the arrays' order, so that keys are given in the order the rows came.
    return QStringLiteral(
        "insert into %1 (%2) select %2 from unnest(%3) with ordinality as v(%2, n) order by n")
        .arg(FTable, FColumns.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")));
}

QVariantList BulkInsert::arrayValues() const
{
    QVariantList arrays;
    for (qsizetype column = 0; column < FColumns.size(); ++column) {
        QStringList elements;
        elements.reserve(FPending.size());
        for (const QVariantList& row : FPending)
            elements.append(arrayElement(row.value(column)));
        arrays.append(QString(u'{' + elements.join(u',') + u'}'));
    }
    return arrays;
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
        FFull->execute(arrayValues(), FWhat);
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
