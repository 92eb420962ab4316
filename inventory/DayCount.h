#pragma once

#include <QDateTime>
#include <QString>

// Date-time values as stored in the inventory: days since 30 December 1899, local time, with the
// time of day as the fraction.

double toDayCount(const QDateTime& dateTime);
QDateTime fromDayCount(double dayCount);

constexpr double SecondsPerDay = 86400.0;

// The day count a number of seconds later, as the server writes NextPing: the day count in
// seconds, plus the seconds, back in days (in floating point, exactly as stored values expect).
double addSeconds(double dayCount, qint64 seconds);
// The day count in whole seconds, rounded: stored times are cut to seconds, so two of them
// compare exactly this way whatever the rounding of their day fractions.
qint64 dayCountSeconds(double dayCount);

// The current time from Clock::now(), cut to whole seconds.
double nowDayCount();

// "dd.mm.yy hh:mm:ss" as the client shows it; day 0 (a NULL column) shows "30.12.99 00:00:00".
QString formatDayCount(double dayCount);

// The value as an SQL literal: up to 15 significant digits, '.' whatever the locale, no
// exponent, no trailing zeros, no point when whole.
QString dayCountLiteral(double dayCount);
