/*
 * Converts between QDateTime and the inventory's day counts, and turns day counts into seconds,
 * display text and SQL literals. toDayCount and fromDayCount share the epoch and the sign rule for
 * days before it. formatDayCount goes through fromDayCount, and nowDayCount goes through
 * toDayCount.
 */
#include "inventory/DayCount.h"

#include <cmath>

#include "platform/machine/Clock.h"

namespace
{

constexpr qint64 msecsPerDay = 86400000;
// Beyond 31 December 9999 a day count is no date of ours.
constexpr double largestDayCount = 2958466.0;

QDate epoch()
{
    return QDate(1899, 12, 30);
}

} // namespace

double addSeconds(double dayCount, qint64 seconds)
{
    // For example, addSeconds(45000.5, 60) is (3888043200 + 60) / 86400, about 45000.5006944.
    return (dayCount * SecondsPerDay + double(seconds)) / SecondsPerDay;
}

qint64 dayCountSeconds(double dayCount)
{
    // For example, 1.5 days gives 129600 seconds.
    return std::llround(dayCount * SecondsPerDay);
}

double toDayCount(const QDateTime& dateTime)
{
    if (!dateTime.isValid())
        return 0;
    const QDateTime local = dateTime.toLocalTime();
    const double days = static_cast<double>(epoch().daysTo(local.date()));
    const double fraction = local.time().msecsSinceStartOfDay() / static_cast<double>(msecsPerDay);
    // Before the epoch the whole part counts back while the fraction still counts forward.
    return days >= 0 ? days + fraction : days - fraction;
}

QDateTime fromDayCount(double dayCount)
{
    if (!std::isfinite(dayCount) || std::fabs(dayCount) > largestDayCount)
        return {};
    const double whole = std::trunc(dayCount);
    qint64 msecs = std::llround(std::fabs(dayCount - whole) * msecsPerDay);
    QDate date = epoch().addDays(static_cast<qint64>(whole));
    // Rounding can reach a full day, e.g. 0.9999999999 gives 86400000 ms; the time then becomes
    // 00:00 of the next date.
    if (msecs >= msecsPerDay) {
        date = date.addDays(1);
        msecs -= msecsPerDay;
    }
    return QDateTime(date, QTime::fromMSecsSinceStartOfDay(static_cast<int>(msecs)));
}

double nowDayCount()
{
    const QDateTime now = Clock::now().toLocalTime();
    // Subtracting the milliseconds cuts the time to whole seconds before it is converted.
    return toDayCount(now.addMSecs(-now.time().msec()));
}

QString formatDayCount(double dayCount)
{
    return fromDayCount(dayCount).toString(QStringLiteral("dd.MM.yy hh:mm:ss"));
}

QString dayCountLiteral(double dayCount)
{
    // 0, NaN and infinities all give "0".
    if (dayCount == 0 || !std::isfinite(dayCount))
        return QStringLiteral("0");
    const QString general = QString::number(dayCount, 'g', 15);
    if (!general.contains(QLatin1Char('e')))
        return general;
    // Far from the usual range: write the same 15 digits out without an exponent.
    const QString scientific = QString::number(dayCount, 'e', 14);
    const int exponent = scientific.mid(scientific.indexOf(QLatin1Char('e')) + 1).toInt();
    // For example, 1.5e-7 has exponent -7 and is written with 21 decimals, then the trailing zeros
    // are trimmed to "0.00000015". 1e20 has exponent 20, gets 0 decimals and becomes
    // "100000000000000000000".
    QString fixed = QString::number(dayCount, 'f', std::max(0, 14 - exponent));
    if (fixed.contains(QLatin1Char('.'))) {
        while (fixed.endsWith(QLatin1Char('0')))
            fixed.chop(1);
        if (fixed.endsWith(QLatin1Char('.')))
            fixed.chop(1);
    }
    return fixed;
}
