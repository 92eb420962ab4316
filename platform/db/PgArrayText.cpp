/*
 * Builds PostgreSQL array literals from text items; numbers go in their shortest exact form.
 */
#include "platform/db/PgArrayText.h"

#include <QLocale>

namespace PgArrayText
{

QString of(const QStringList& items)
{
    return u'{' + items.join(u',') + u'}';
}

QString number(double value)
{
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

} // namespace PgArrayText
