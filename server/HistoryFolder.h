#pragma once

#include "inventory/LatencyHistory.h"

#include <QDeadlineTimer>

#include <functional>
#include <optional>

class DbConnection;

// Keeps the latency history at two resolutions: folds the hours older than the hourly days into
// one row per device and UTC day, and removes the days older than the daily days. A fold takes a
// day's hours of a few devices (a slice) in one transaction that adds them to the day rows and
// deletes them, so that a fold cut off half-way leaves the hours as they were, and several
// servers folding at once fold each hour once (see LatencyHistory::foldHours).
class HistoryFolder
{
public:
    // The devices of a slice are a range of keys this wide, starting at a multiple of it, so that
    // the slices of two servers are the same or apart, never overlapping (which could make them
    // wait on each other's rows in turn).
    static constexpr int SliceKeys = 64;
    // Days one clean-up statement removes at most.
    static constexpr int PruneRows = 1000;

    explicit HistoryFolder(DbConnection& connection);
    HistoryFolder(const HistoryFolder&) = delete;
    HistoryFolder& operator=(const HistoryFolder&) = delete;

    void setKept(int hourlyDays, int dailyDays);
    // Removes the old days and folds the old hours, as of hour, until the deadline; answers the
    // days removed and the slices folded. Throws DbError.
    int run(qint64 hour, const QDeadlineTimer& deadline);
    // After a run that folded every old hour: on a PostgreSQL inventory partitioned by day, drops
    // the partitions of the days folded, and answers how many. Throws DbError.
    int dropFolded(qint64 hour);
    // PostgreSQL's layout of this version: packs the hours of a day that is over (before the day of
    // the hour before hour) and drops their partition, a day a call; answers the days packed (0 or
    // 1). Throws DbError.
    int pack(qint64 hour);
    // Forgets what was done on the connection: the next one may point at another inventory.
    void forget();
    // For tests: called inside each slice's transaction after its first statement.
    void setBetweenStatements(std::function<void()> seam) { FSeam = std::move(seam); }

private:
    bool packedLayout();
    int removeDays(qint64 hour, const QDeadlineTimer& deadline);
    int fold(qint64 hour, const QDeadlineTimer& deadline);
    // Folds the day's hours of the keys from firstKey on, in one transaction.
    void foldSlice(qint64 day, qint64 firstKey);
    // SQLite: removes the old days a range of keys at a time, through the primary key.
    int removeDaySlices(qint64 firstKept, const QDeadlineTimer& deadline);

    DbConnection& FConnection;
    int FHourlyDays;
    int FDailyDays;
    std::function<void()> FSeam;
    // The hour in which every old hour was found folded, and the day before which every day was
    // removed, on this connection: the passes of the same hour have nothing more to do.
    std::optional<qint64> FFoldedIn;
    std::optional<qint64> FRemovedBefore;
    std::optional<qint64> FDroppedIn;
    std::optional<qint64> FPackedIn;
    std::optional<bool> FPartitioned;
    std::optional<LatencyHistory::TimeUnit> FUnit;
    // Where the next fold and removal go on: the slices are taken in the order of their keys, each
    // key looked at once a round, and a round ends with one more look from the first key.
    qint64 FFoldFrom = 0;
    qint64 FRemoveFrom = 0;
};
