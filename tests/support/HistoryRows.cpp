/*
 * Rewrites a test's insert into the latency history to suit the inventory at hand. It asks
 * LatencyHistory first whether the hours are partitioned, then whether times are stored in
 * microseconds. At most one rewrite applies: a partitioned database gets only the renamed table.
 */
#include "tests/support/HistoryRows.h"

#include "inventory/LatencyHistory.h"

#include <QRegularExpression>
#include <QStringList>

namespace HistoryRows
{

QString inserting(DbConnection& db, const QString& insert)
{
    if (LatencyHistory::partitioned(db)) {
        // PingHours is a view there: the rows of the hours have a table of their own.
        static const QRegularExpression hours(
            QStringLiteral(R"(^(\s*insert into )PingHours\b)"), QRegularExpression::CaseInsensitiveOption);
        // \1 keeps the leading blanks and the "insert into " as written, so only the table name
        // changes; an insert into PingDays matches nothing and stays as it is.
        return QString(insert).replace(hours, QStringLiteral("\\1PingHourRows"));
    }
    if (LatencyHistory::timeUnit(db) != LatencyHistory::TimeUnit::Microseconds)
        return insert;
    static const QRegularExpression shape(QStringLiteral(R"(^\s*insert into (\w+) \(([^)]*)\) values (.*)$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = shape.match(insert);
    // A statement not of the single "insert into T (cols) values ..." shape is passed on
    // unchanged.
    if (!match.hasMatch())
        return insert;
    static const QRegularExpression time(QStringLiteral("^(Min|Sum|Max|Last)Ms$"));
    QStringList columns;
    QStringList values;
    const QStringList given = match.captured(2).split(QLatin1Char(','));
    for (qsizetype i = 0; i < given.size(); ++i) {
        const QString column = given[i].trimmed();
        // Each output expression reads the value list's column at the same position, so the given
        // column order is kept.
        const QString value = QStringLiteral("column%1").arg(i + 1);
        const QRegularExpressionMatch timeMatch = time.match(column);
        if (!timeMatch.hasMatch()) {
            columns << column;
            values << value;
            continue;
        }
        columns << timeMatch.captured(1) + QStringLiteral("Us");
        // Milliseconds become whole microseconds, e.g. 1.2345 gives round(1234.5) = 1235.
        values << QStringLiteral("cast(round(%1 * 1000) as integer)").arg(value);
    }
    // SQLite names the columns of a list of values column1, column2, ...
    return QStringLiteral("insert into %1 (%2) select %3 from (values %4)")
        .arg(match.captured(1), columns.join(QStringLiteral(", ")), values.join(QStringLiteral(", ")),
            match.captured(3));
}

} // namespace HistoryRows
