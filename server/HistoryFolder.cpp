#include "server/HistoryFolder.h"

#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "settings/HistorySettings.h"

#include <algorithm>
#include <utility>

namespace
{

// The first device from fromKey on with an hour before the one given, as key and hour;
// nothing when none is left.
std::optional<std::pair<qint64, qint64>> hourBefore(
    DbConnection& connection, bool packedLayout, qint64 hour, qint64 fromKey)
{
    const SqlStatement statement
        = LatencyHistory::selectHourBefore(connection.dialect(), packedLayout, hour, fromKey);
    DbRows rows = connection.run(statement.text, statement.values);
    if (!rows.next())
        return std::nullopt;
    return std::pair(rows.value(0).toLongLong(), rows.value(1).toLongLong());
}

qint64 sliceOf(qint64 key)
{
    return key - (key % HistoryFolder::SliceKeys + HistoryFolder::SliceKeys) % HistoryFolder::SliceKeys;
}

} // namespace

HistoryFolder::HistoryFolder(DbConnection& connection)
    : FConnection(connection)
    , FHourlyDays(HistorySettings::DefaultHourlyDays)
    , FDailyDays(HistorySettings::DefaultDailyDays)
{
}

void HistoryFolder::setKept(int hourlyDays, int dailyDays)
{
    FHourlyDays = hourlyDays;
    FDailyDays = dailyDays;
    forget();
}

void HistoryFolder::forget()
{
    FFoldedIn.reset();
    FRemovedBefore.reset();
    FDroppedIn.reset();
    FPackedIn.reset();
    FPartitioned.reset();
    FUnit.reset();
    FFoldFrom = 0;
    FRemoveFrom = 0;
}

int HistoryFolder::run(qint64 hour, const QDeadlineTimer& deadline)
{
    // The days first: a long fold of an upgraded inventory must not keep them from going.
    const int removed = removeDays(hour, deadline);
    return removed + fold(hour, deadline);
}

int HistoryFolder::removeDays(qint64 hour, const QDeadlineTimer& deadline)
{
    const qint64 firstKept = LatencyHistory::dayOf(hour) - FDailyDays;
    if (FRemovedBefore == firstKept)
        return 0;
    if (FConnection.dialect() == DbEngine::SQLite)
        return removeDaySlices(firstKept, deadline);
    const QString statement = LatencyHistory::pruneDays(FConnection.dialect(), PruneRows);
    int removed = 0;
    int batch = PruneRows;
    while (batch == PruneRows && !deadline.hasExpired()) {
        batch = std::max(FConnection.execute(statement, {firstKept}), 0);
        removed += batch;
    }
    if (batch < PruneRows)
        FRemovedBefore = firstKept;
    return removed;
}

int HistoryFolder::removeDaySlices(qint64 firstKept, const QDeadlineTimer& deadline)
{
    int removed = 0;
    while (!deadline.hasExpired()) {
        const SqlStatement next = LatencyHistory::selectDayBefore(firstKept, FRemoveFrom);
        DbRows rows = FConnection.run(next.text, next.values);
        if (!rows.next()) {
            // Once more from the first key: days may have come to the keys passed over.
            if (std::exchange(FRemoveFrom, 0) == 0) {
                FRemovedBefore = firstKept;
                break;
            }
            continue;
        }
        const qint64 first = sliceOf(rows.value(0).toLongLong());
        removed += std::max(
            FConnection.execute(LatencyHistory::pruneDaySlice(), {first, first + SliceKeys, firstKept}), 0);
        FRemoveFrom = first + SliceKeys;
    }
    return removed;
}

int HistoryFolder::fold(qint64 hour, const QDeadlineTimer& deadline)
{
    // Whole days only, the newest of them ending at least the hourly days before the hour.
    // Looked at once an hour: besides the day that grows old, hours that come late to a folded
    // day (a server whose clock is behind) are folded in the next hour.
    if (FFoldedIn == hour)
        return 0;
    const qint64 foldBefore
        = LatencyHistory::firstHourOf(LatencyHistory::dayOf(hour - qint64(FHourlyDays) * 24));
    int slices = 0;
    while (!deadline.hasExpired()) {
        const auto left = hourBefore(FConnection, packedLayout(), foldBefore, FFoldFrom);
        if (!left) {
            // Once more from the first key: hours may have come late to the keys passed over.
            if (std::exchange(FFoldFrom, 0) == 0) {
                FFoldedIn = hour;
                break;
            }
            continue;
        }
        const auto [key, oldHour] = *left;
        foldSlice(LatencyHistory::dayOf(oldHour), sliceOf(key));
        FFoldFrom = sliceOf(key) + SliceKeys;
        ++slices;
    }
    return slices;
}

bool HistoryFolder::packedLayout()
{
    if (!FPartitioned)
        FPartitioned = LatencyHistory::partitioned(FConnection);
    return *FPartitioned;
}

int HistoryFolder::pack(qint64 hour)
{
    if (FPackedIn == hour || !packedLayout())
        return 0;
    // A day at a time: a backlog (an inventory just upgraded) is packed over the next passes. An
    // hour after the day is over, so that a pass of its last hour that ends late, or a server
    // whose clock is a little behind, does not meet the packing (the partition's drop waits for
    // writers, and a writer of the day for the packing).
    if (LatencyHistory::packDayBefore(FConnection, LatencyHistory::dayOf(hour - 1)))
        return 1;
    FPackedIn = hour;
    return 0;
}

int HistoryFolder::dropFolded(qint64 hour)
{
    // Once the fold of this hour is complete: the days before the one it folds up to are empty.
    if (FFoldedIn != hour || FDroppedIn == hour)
        return 0;
    FDroppedIn = hour;
    if (!packedLayout())
        return 0;
    const qint64 foldBefore
        = LatencyHistory::firstHourOf(LatencyHistory::dayOf(hour - qint64(FHourlyDays) * 24));
    return int(LatencyHistory::dropPartitionsBefore(FConnection, LatencyHistory::dayOf(foldBefore)).size());
}

void HistoryFolder::foldSlice(qint64 day, qint64 firstKey)
{
    // On SQLite the write lock from the begin: a second server's fold waits, then finds the
    // hours gone.
    FConnection.inWriteTransaction(
        [&] {
            bool first = true;
            if (!FUnit)
                FUnit = LatencyHistory::timeUnit(FConnection);
            for (const SqlStatement& statement : LatencyHistory::foldHours(
                     FConnection.dialect(), *FUnit, packedLayout(), day, firstKey, firstKey + SliceKeys)) {
                FConnection.execute(statement.text, statement.values);
                if (std::exchange(first, false) && FSeam)
                    FSeam();
            }
        },
        QStringLiteral("Folding the latency history into days"));
}
