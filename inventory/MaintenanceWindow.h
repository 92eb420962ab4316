#pragma once

#include <QDateTime>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>
#include <utility>

// A maintenance window of a device or of a site: one-off (from, to) or weekly (days of the week,
// a start and an end time of day in a time zone's local time). The arithmetic lives here, apart
// from the table, so that every server and client reads a window the same way.
//
// A weekly occurrence begins at the first instant its day's local clock shows its start time or
// later, and ends at the first instant after that the clock shows its end time or later (the end
// day is the next one when the end is not after the start; 24:00 is the next midnight). So a
// start inside the hour the clocks skip in spring begins when the clock jumps past it, and a time
// the clocks show twice in autumn is its first showing: an occurrence never opens twice, and
// lasts an hour less or more across a change as the clocks on the wall say.
struct MaintenanceWindow {
    enum class Kind { Once, Weekly };
    // Days of a weekly window: bit 0 Monday ... bit 6 Sunday.
    static constexpr int AllDays = 0x7f;
    static constexpr int MinutesPerDay = 24 * 60;

    qint64 id = 0;
    // The device's AutoInc; 0 for a window of a site.
    qint64 device = 0;
    QString site;
    Kind kind = Kind::Once;
    // Once: [from, to).
    QDateTime from;
    QDateTime to;
    // Weekly.
    int days = 0;
    int startMinute = 0;
    // 1..1440; not after startMinute: on the next day.
    int endMinute = 0;
    // The IANA id of the local time of a weekly window; empty: the machine's.
    QString zone;
    QString comment;
    QString createdBy;

    // The occurrence holding the instant: [start, end); none when the window does not cover it.
    std::optional<std::pair<QDateTime, QDateTime>> occurrenceAt(const QDateTime& at) const;
    bool covers(const QDateTime& at) const { return occurrenceAt(at).has_value(); }
    // "once 2025-03-30 01:00 – 2025-03-30 04:00" or "weekly Mon,Tue 22:00–06:00 (Europe/Berlin)".
    QString describe() const;
    QTimeZone timeZone() const;

    // "Mon,Tue,Sun", "Mon-Fri", "daily" into days; 0 when the text names no day or is not such a list.
    static int parseDays(const QString& text);
    static QString daysText(int days);
    // "22:00-06:00", "00:00-24:00" into minutes; none when not such a range or start and end agree.
    static std::optional<std::pair<int, int>> parseTimes(const QString& text);
    static QString minuteText(int minute);
};

// The first instant at which the local clock of the zone shows the date and time or later.
QDateTime firstInstantShowing(const QDate& date, const QTime& time, const QTimeZone& zone);

// The end of the unbroken cover of the windows from the instant on (windows that overlap or abut
// go on one after the other); an invalid time when none covers the instant. Weekly windows that
// cover a whole week without a break cover for good: then the answer is endlessCover().
QDateTime coveredUntil(const QList<MaintenanceWindow>& windows, const QDateTime& at);
QDateTime endlessCover();
