#pragma once

#include <QString>
#include <QStringList>

class IniStore;

// The section "History" of the settings file: how long the server keeps the latency history, an
// hour a row and then a day a row.
namespace HistorySettings
{

inline const QString Section = QStringLiteral("History");
// Days the hourly rows are kept before they are folded into daily rows.
inline const QString HourlyDaysKey = QStringLiteral("HourlyDays");
// Days the daily rows are kept, counted from today like the hours.
inline const QString DailyDaysKey = QStringLiteral("DailyDays");
// Every key above: the man pages name each one, and a test holds them to it.
inline const QStringList Keys {HourlyDaysKey, DailyDaysKey};

constexpr int DefaultHourlyDays = 14;
constexpr int DefaultDailyDays = 400;
// The client's week is drawn from hours.
constexpr int FewestHourlyDays = 7;
constexpr int MostDays = 36600;

struct Kept {
    int hourlyDays = DefaultHourlyDays;
    int dailyDays = DefaultDailyDays;
    // One sentence for each value that cannot be used as written: the key, the file and what is
    // used instead.
    QStringList problems;
};

// The days the file asks for, each read like the server's other numbers (a value that is no whole
// number, or is too small, gives the default; one too large the limit). Daily days fewer than the
// hourly ones would fold days only to remove them: the hourly days are used, and that is told.
Kept readKept(const IniStore& ini);

} // namespace HistorySettings
