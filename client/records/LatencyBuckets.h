#pragma once

#include <QDateTime>

#include <optional>
#include <utility>
#include <vector>

class DbConnection;

// A device's latency history over a period, in buckets as the chart draws it: an hour each for
// the last day and week (read from the hours), a UTC day each for the last 90 days and the last
// year (read from the days and the hours not folded into them yet).
namespace LatencyBuckets
{

enum class Period { Day, Week, NinetyDays, Year };

struct Bucket {
    // The start of the bucket's first hour, local time.
    QDateTime start;
    qint64 sent = 0;
    qint64 answered = 0;
    std::optional<double> minMs;
    std::optional<double> averageMs;
    std::optional<double> maxMs;
    // The share of requests without an answer, 0 to 1.
    double loss() const { return sent > 0 ? double(sent - answered) / double(sent) : 0; }
};

// One row of the history: an hour, as hours from 1970 UTC.
struct Hour {
    qint64 hour = 0;
    qint64 sent = 0;
    qint64 answered = 0;
    std::optional<double> minMs;
    double sumMs = 0;
    std::optional<double> maxMs;
};

int hoursOf(Period period);
int bucketHoursOf(Period period);
// The start of the period's first bucket and the end of its last, local time: whole hours, or
// whole UTC days, up to the end of now's.
std::pair<QDateTime, QDateTime> span(Period period, const QDateTime& now);

// The hours, oldest first, gathered into buckets of bucketHours counted from fromHour; buckets
// without a request are left out.
std::vector<Bucket> gather(const std::vector<Hour>& hours, qint64 fromHour, int bucketHours);

// The buckets of the device for the period that ends with the hour of now.
std::vector<Bucket> read(DbConnection& connection, qint64 deviceKey, Period period, const QDateTime& now);

} // namespace LatencyBuckets
