#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

class DbConnection;

// Rows sent to PostgreSQL as one array per column: a statement with a dozen array parameters costs
// far less to bind and to parse than one with a value per field.
namespace PgArrays
{
// "cast(? as <type>[])" for each column, with the type the table declares for it; throws DbError
// naming what when the table lacks a column.
QStringList parameters(
    DbConnection& connection, const QString& table, const QStringList& columns, const QString& what);
// The array literals, one per column, of the rows' values ('{1,NULL,"text"}').
QVariantList values(const QList<QVariantList>& rows, qsizetype columns);
// The array literal of elements already in their text form (numbers, NULL).
QString literal(const QStringList& elements);
// A double as an array element: its shortest exact form.
QString number(double value);
} // namespace PgArrays
