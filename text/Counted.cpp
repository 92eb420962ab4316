/*
 * Joins the count and its noun with one space; only a count of exactly 1 takes the singular, so 0
 * gives "0 devices".
 */
#include "text/Counted.h"

QString counted(qint64 count, const QString& singular, const QString& plural)
{
    const QString noun = count == 1 ? singular : plural.isEmpty() ? singular + QLatin1Char('s') : plural;
    return QString::number(count) + QLatin1Char(' ') + noun;
}
