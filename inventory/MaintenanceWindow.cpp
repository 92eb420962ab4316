#include "inventory/MaintenanceWindow.h"

#include <QRegularExpression>
#include <QStringList>

namespace
{

const char* const DayNames[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};

QDateTime utcSeconds(qint64 seconds)
{
    return QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
}

// The local date and minute of the day as a time of that date (1440: the next midnight).
QDateTime showing(const QDate& date, int minute, const QTimeZone& zone)
{
    if (minute >= MaintenanceWindow::MinutesPerDay)
        return firstInstantShowing(date.addDays(1), QTime(0, 0), zone);
    return firstInstantShowing(date, QTime(minute / 60, minute % 60), zone);
}

int dayIndex(const QString& name)
{
    for (int i = 0; i < 7; ++i)
        if (name.compare(QLatin1String(DayNames[i]), Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

} // namespace

QDateTime firstInstantShowing(const QDate& date, const QTime& time, const QTimeZone& zone)
{
    // The clock's reading taken as if it were UTC; the zone's offsets a day either side hold the
    // one or two offsets the day can have.
    const qint64 wall = QDateTime(date, time, Qt::UTC).toSecsSinceEpoch();
    const int before = zone.offsetFromUtc(utcSeconds(wall - 86400));
    const int after = zone.offsetFromUtc(utcSeconds(wall + 86400));
    std::optional<qint64> first;
    for (const int offset : {before, after}) {
        const qint64 instant = wall - offset;
        if (zone.offsetFromUtc(utcSeconds(instant)) == offset && (!first || instant < *first))
            first = instant;
    }
    if (first)
        return utcSeconds(*first);
    // The clock skips the reading: it first shows a later one at the change itself.
    const qint64 past = wall - std::min(before, after);
    const QTimeZone::OffsetData change = zone.previousTransition(utcSeconds(past + 1));
    return change.atUtc.isValid() ? change.atUtc.toUTC() : utcSeconds(past);
}

QTimeZone MaintenanceWindow::timeZone() const
{
    const QTimeZone named(zone.toUtf8());
    return zone.isEmpty() || !named.isValid() ? QTimeZone::systemTimeZone() : named;
}

std::optional<std::pair<QDateTime, QDateTime>> MaintenanceWindow::occurrenceAt(const QDateTime& at) const
{
    if (kind == Kind::Once) {
        if (from.isValid() && to.isValid() && from <= at && at < to)
            return std::pair(from, to);
        return std::nullopt;
    }
    const QTimeZone local = timeZone();
    const QDate today = at.toTimeZone(local).date();
    // An occurrence lasts a day at most: one that holds the instant began on its local day or
    // the day before.
    for (const QDate& day : {today.addDays(-1), today}) {
        if (!(days & (1 << (day.dayOfWeek() - 1))))
            continue;
        const QDateTime start = showing(day, startMinute, local);
        const QDateTime end = showing(endMinute > startMinute ? day : day.addDays(1), endMinute, local);
        if (start <= at && at < end)
            return std::pair(start, end);
    }
    return std::nullopt;
}

QString MaintenanceWindow::describe() const
{
    if (kind == Kind::Once) {
        const QString format = QStringLiteral("yyyy-MM-dd hh:mm");
        return QStringLiteral("once %1 – %2")
            .arg(from.toLocalTime().toString(format), to.toLocalTime().toString(format));
    }
    return QStringLiteral("weekly %1 %2–%3 (%4)")
        .arg(daysText(days), minuteText(startMinute), minuteText(endMinute),
            QString::fromUtf8(timeZone().id()));
}

int MaintenanceWindow::parseDays(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.compare(QLatin1String("daily"), Qt::CaseInsensitive) == 0)
        return AllDays;
    int days = 0;
    for (const QString& part : trimmed.split(u',')) {
        const QStringList range = part.trimmed().split(u'-');
        const int first = dayIndex(range.value(0).trimmed());
        const int last = range.size() == 2 ? dayIndex(range.value(1).trimmed()) : first;
        if (first < 0 || last < 0 || range.size() > 2)
            return 0;
        // "Fri-Mon" goes on over the week's end.
        for (int day = first;; day = (day + 1) % 7) {
            days |= 1 << day;
            if (day == last)
                break;
        }
    }
    return days;
}

QString MaintenanceWindow::daysText(int days)
{
    if ((days & AllDays) == AllDays)
        return QStringLiteral("daily");
    QStringList names;
    for (int i = 0; i < 7; ++i)
        if (days & (1 << i))
            names << QLatin1String(DayNames[i]);
    return names.join(u',');
}

std::optional<std::pair<int, int>> MaintenanceWindow::parseTimes(const QString& text)
{
    static const QRegularExpression range(
        QStringLiteral("^\\s*(\\d{1,2}):(\\d\\d)\\s*-\\s*(\\d{1,2}):(\\d\\d)\\s*$"));
    const QRegularExpressionMatch match = range.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    const int startHour = match.captured(1).toInt();
    const int startMinute = match.captured(2).toInt();
    const int endHour = match.captured(3).toInt();
    const int endMinute = match.captured(4).toInt();
    if (startHour > 23 || startMinute > 59 || endMinute > 59 || endHour > 24
        || (endHour == 24 && endMinute > 0))
        return std::nullopt;
    const int start = startHour * 60 + startMinute;
    int end = endHour * 60 + endMinute;
    // 00:00 as an end is the next midnight when the window starts at midnight too.
    if (end == 0 && start == 0)
        end = MinutesPerDay;
    if (end == start)
        return std::nullopt;
    return std::pair(start, end == 0 ? MinutesPerDay : end);
}

QString MaintenanceWindow::minuteText(int minute)
{
    return QStringLiteral("%1:%2")
        .arg(minute / 60, 2, 10, QLatin1Char('0'))
        .arg(minute % 60, 2, 10, QLatin1Char('0'));
}

QDateTime endlessCover()
{
    return QDateTime(QDate(9999, 12, 31), QTime(0, 0), Qt::UTC);
}

QDateTime coveredUntil(const QList<MaintenanceWindow>& windows, const QDateTime& at)
{
    QDateTime until;
    QDateTime point = at;
    // Where the weekly occurrences that follow each other began to carry the cover alone.
    QDateTime weeklyFrom = at;
    // Each step starts at the end of the last; a step's occurrence lasts a day at most when it is
    // weekly, so a week of them is a few dozen steps at most, and more is a cover without end.
    for (int step = 0; step < 64; ++step) {
        QDateTime end;
        bool weekly = false;
        for (const MaintenanceWindow& window : windows) {
            const auto occurrence = window.occurrenceAt(point);
            if (occurrence && (!end.isValid() || occurrence->second > end)) {
                end = occurrence->second;
                weekly = window.kind == MaintenanceWindow::Kind::Weekly;
            }
        }
        if (!end.isValid())
            return until;
        if (!weekly)
            weeklyFrom = end;
        else if (weeklyFrom.secsTo(end) > 7 * 86400)
            return endlessCover();
        until = end;
        point = end;
    }
    return endlessCover();
}
