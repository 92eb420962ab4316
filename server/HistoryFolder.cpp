#include "server/HistoryFolder.h"

#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "settings/HistorySettings.h"

#include <algorithm>
#include <utility>

namespace
{

// Some hour before the one given, as key and hour; nothing when none is left.
std::optional<std::pair<qint64, qint64>> hourBefore(DbConnection& connection, qint64 hour)
{
    DbRows rows = connection.run(LatencyHistory::selectHourBefore(), {hour});
    if (!rows.next())
        return std::nullopt;
    return std::pair(rows.value(0).toLongLong(), rows.value(1).toLongLong());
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
        const auto left = hourBefore(FConnection, foldBefore);
        if (!left) {
            FFoldedIn = hour;
            break;
        }
        const auto [key, oldHour] = *left;
        foldSlice(LatencyHistory::dayOf(oldHour), key - (key % SliceKeys + SliceKeys) % SliceKeys);
        ++slices;
    }
    return slices;
}

void HistoryFolder::foldSlice(qint64 day, qint64 firstKey)
{
    const QVariantList range {LatencyHistory::firstHourOf(day), LatencyHistory::firstHourOf(day + 1),
        firstKey, firstKey + SliceKeys};
    // On SQLite the write lock from the begin: a second server's fold waits, then finds the
    // hours gone.
    FConnection.inWriteTransaction(
        [&] {
            bool first = true;
            for (const QString& statement : LatencyHistory::foldHours(FConnection.dialect())) {
                FConnection.execute(statement, range);
                if (std::exchange(first, false) && FSeam)
                    FSeam();
            }
        },
        QStringLiteral("Folding the latency history into days"));
}
