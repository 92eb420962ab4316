/*
 * Sends rows to PostgreSQL as one array parameter per column. parameters() reads the declared type
 * of each column from pg_attribute and builds a cast placeholder for it. values() turns the rows
 * into one literal per column, with each element rendered by element() and joined by literal().
 * Both must use the same column order, so that each literal lands on its column's cast.
 */
#include "platform/db/PgArrays.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"

#include <QHash>
#include <QLocale>

namespace
{

// An element of an array literal: NULL bare, numbers in their shortest exact form, text quoted with
// its quotes and backslashes escaped.
QString element(const QVariant& value)
{
    // A null of any type becomes bare NULL before its type is looked at.
    if (value.isNull())
        return QStringLiteral("NULL");
    switch (value.typeId()) {
    case QMetaType::Double:
        return PgArrays::number(value.toDouble());
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    // Integers print exactly rather than through double, and a bool goes as 1 or 0.
    case QMetaType::Bool:
        return QString::number(value.toLongLong());
    default:
        break;
    }
    // Anything else goes as its QVariant text, quoted so that commas and braces inside it stay one
    // element; the text a"b becomes "a\"b".
    QString text = value.toString();
    // Backslashes are doubled first, so the backslashes added before quotes are not doubled again.
    text.replace(QStringLiteral("\\"), QStringLiteral("\\\\"));
    text.replace(QStringLiteral("\""), QStringLiteral("\\\""));
    return u'"' + text + u'"';
}

} // namespace

namespace PgArrays
{

QStringList parameters(
    DbConnection& connection, const QString& table, const QStringList& columns, const QString& what)
{
    DbRows declared = connection.run(
        QStringLiteral("select attname, format_type(atttypid, atttypmod) from pg_attribute "
                       "where attrelid = cast(? as regclass) and attnum > 0 and not attisdropped"),
        {table});
    QHash<QString, QString> types;
    while (declared.next())
        types.insert(declared.value(0).toString().toLower(), declared.value(1).toString());
    QStringList parameters;
    for (const QString& column : columns) {
        const QString type = types.value(column.toLower());
        if (type.isEmpty())
            throw DbError(QStringLiteral("%1 failed on %2: the table %3 has no column %4")
                              .arg(what, connection.describe(), table, column));
        parameters.append(QStringLiteral("cast(? as %1[])").arg(type));
    }
    return parameters;
}

QVariantList values(const QList<QVariantList>& rows, qsizetype columns)
{
    QVariantList arrays;
    for (qsizetype column = 0; column < columns; ++column) {
        QStringList elements;
        elements.reserve(rows.size());
        for (const QVariantList& row : rows)
            elements.append(element(row.value(column)));
        arrays.append(literal(elements));
    }
    return arrays;
}

QString literal(const QStringList& elements)
{
    return u'{' + elements.join(u',') + u'}';
}

QString number(double value)
{
    // 'g' with FloatingPointShortest gives the fewest digits that read back as the same double:
    // 0.1 prints as 0.1.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace PgArrays
