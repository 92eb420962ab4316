/*
 * Turns a device's stored latency rows into the buckets the chart draws for a period. read takes
 * the period's first hour from hours, asks LatencyHistory for hour rows or day rows, converts each
 * row to an Hour with readRows, and hands them to gather, which sums them into buckets counted
 * from that first hour. span gives the same bounds as local times for the chart's axis, so the
 * axis and the buckets line up.
 */
#include "client/records/LatencyBuckets.h"

#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"

#include <algorithm>
#include <map>

namespace LatencyBuckets
{

// Year leaves the switch and takes the 365 days below it, as does any other value reaching it.
int hoursOf(Period period)
{
    switch (period) {
    case Period::Day:
        return 24;
    case Period::Week:
        return 7 * 24;
    case Period::NinetyDays:
        return 90 * 24;
    case Period::Year:
        break;
    }
    return 365 * 24;
}

// A day per bucket for the two long periods, an hour for the others.
int bucketHoursOf(Period period)
{
    return period == Period::NinetyDays || period == Period::Year ? 24 : 1;
}

namespace
{

// The first hour of the period's first bucket, and the first hour after its last one.
std::pair<qint64, qint64> hours(Period period, const QDateTime& now)
{
    const qint64 hour = LatencyHistory::hourOf(now);
    // Hour buckets: the period ends with now's hour, e.g. now in hour 1000 for Day gives {977,
    // 1001}, 24 hours.
    if (bucketHoursOf(period) == 1)
        return {hour - hoursOf(period) + 1, hour + 1};
    // Day buckets end with the whole UTC day of now: when the next day begins at hour 480024,
    // NinetyDays gives {477864, 480024}.
    const qint64 day = LatencyHistory::dayOf(hour);
    return {LatencyHistory::firstHourOf(day + 1) - hoursOf(period), LatencyHistory::firstHourOf(day + 1)};
}

std::vector<Hour> readRows(DbRows& rows, qint64 hoursPerRow)
{
    // A NULL column gives no value rather than 0, so a missing minimum or maximum stays unknown.
    const auto optional = [&rows](int column) {
        return rows.isNull(column) ? std::nullopt : std::optional(rows.value(column).toDouble());
    };
    std::vector<Hour> hours;
    // Columns: index, sent, answered, minimum, sum, maximum; the index is scaled by hoursPerRow so
    // day rows count in hours like hour rows.
    while (rows.next())
        hours.push_back({rows.value(0).toLongLong() * hoursPerRow, rows.value(1).toLongLong(),
            rows.value(2).toLongLong(), optional(3), rows.value(4).toDouble(), optional(5)});
    return hours;
}

} // namespace

std::pair<QDateTime, QDateTime> span(Period period, const QDateTime& now)
{
    const auto [from, to] = hours(period, now);
    // The same bounds as hour counts, turned into the local start of each hour.
    return {LatencyHistory::hourStart(from), LatencyHistory::hourStart(to)};
}

std::vector<Bucket> gather(const std::vector<Hour>& hours, qint64 fromHour, int bucketHours)
{
    std::map<qint64, Hour> sums;
    for (const Hour& hour : hours) {
        // Rows before the period and rows with nothing sent are dropped, which leaves buckets
        // without a request out.
        if (hour.hour < fromHour || hour.sent <= 0)
            continue;
        // Rounds down to the bucket's first hour, e.g. fromHour 100, bucketHours 24, hour 130: 100
        // + 30 / 24 * 24 = 124.
        const qint64 first = fromHour + (hour.hour - fromHour) / bucketHours * bucketHours;
        // The ordered map merges rows of the same bucket and yields the buckets oldest first.
        Hour& sum = sums[first];
        sum.hour = first;
        sum.sent += hour.sent;
        sum.answered += hour.answered;
        sum.sumMs += hour.sumMs;
        if (hour.minMs)
            sum.minMs = std::min(sum.minMs.value_or(*hour.minMs), *hour.minMs);
        if (hour.maxMs)
            sum.maxMs = std::max(sum.maxMs.value_or(*hour.maxMs), *hour.maxMs);
    }
    std::vector<Bucket> buckets;
    buckets.reserve(sums.size());
    for (const auto& [first, sum] : sums) {
        Bucket bucket {
            LatencyHistory::hourStart(first), sum.sent, sum.answered, sum.minMs, std::nullopt, sum.maxMs};
        // The average only where something was answered, e.g. a sum of 45 ms over 3 answers gives
        // 15.
        if (sum.answered > 0)
            bucket.averageMs = sum.sumMs / double(sum.answered);
        buckets.push_back(bucket);
    }
    return buckets;
}

std::vector<Bucket> read(DbConnection& connection, qint64 deviceKey, Period period, const QDateTime& now)
{
    const qint64 fromHour = hours(period, now).first;
    const int bucketHours = bucketHoursOf(period);
    // Day buckets need the first day of the period and whether day rows exist, as hasDays reports.
    const SqlStatement statement = bucketHours == 1
        ? LatencyHistory::selectHours(deviceKey, fromHour)
        : LatencyHistory::selectDays(
            deviceKey, LatencyHistory::dayOf(fromHour), LatencyHistory::hasDays(connection));
    DbRows rows = connection.run(statement.text, statement.values);
    // A day row stands for its first hour.
    return gather(readRows(rows, bucketHours), fromHour, bucketHours);
}

} // namespace LatencyBuckets
