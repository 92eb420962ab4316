/*
 * Adds up each request of a pass in memory per device and hour, then stages the totals as upsert
 * rows in one of three batch writers, picked by whether the inventory is partitioned and by its
 * time unit. begin() has to come before add(), because add() files each attempt under the hour
 * begin() computed. Whether the history is enabled, its unit, its layout and its partitions are
 * asked once per connection and forgotten when that connection closes. prune() hands the old hours
 * to HistoryFolder, or deletes them in batches where the inventory has no day table.
 */
#include "server/HistoryWriter.h"

#include "inventory/DayCount.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "text/Counted.h"

#include <QDeadlineTimer>
#include <QStringList>

#include <algorithm>
#include <cmath>

namespace
{

// A time in milliseconds as it is stored: as it is, or as whole microseconds.
QVariant stored(const std::optional<double>& ms, LatencyHistory::TimeUnit unit)
{
    // Microseconds are rounded to the nearest whole one: 1.2345 ms gives 1234.5, stored as 1235. A
    // missing time becomes a null of the column's type, not an untyped null.
    if (unit == LatencyHistory::TimeUnit::Microseconds)
        return ms ? QVariant(qint64(std::llround(*ms * 1000))) : QVariant(QMetaType::fromType<qint64>());
    return ms ? QVariant(*ms) : QVariant(QMetaType::fromType<double>());
}

} // namespace

// All three row writers are built up front; staged() picks one of them on each call.
HistoryWriter::HistoryWriter(DbConnection& connection, std::function<void(const QString&)> tell)
    : FConnection(connection)
    , FTell(std::move(tell))
    , FRowsMs(connection, LatencyHistory::hours(LatencyHistory::TimeUnit::Milliseconds, false),
          QStringLiteral("Writing the latency history"))
    , FRowsUs(connection, LatencyHistory::hours(LatencyHistory::TimeUnit::Microseconds, false),
          QStringLiteral("Writing the latency history"))
    , FRowsPacked(connection, LatencyHistory::hours(LatencyHistory::TimeUnit::Milliseconds, true),
          QStringLiteral("Writing the latency history"))
    , FPruneHours(connection, LatencyHistory::pruneHours(DbEngine::SQLite, PruneRows))
    , FPruneHoursPg(connection, LatencyHistory::pruneHours(DbEngine::PostgreSQL, PruneRows))
    , FFolder(connection)
{
    // The next connection may point at another inventory: it is asked again.
    FClosing = QObject::connect(&FConnection, &DbConnection::aboutToClose, &FConnection, [this] {
        // Every answer cached for the connection goes, so the next begin() asks the inventory
        // again.
        FEnabled.reset();
        FPrunedBefore.reset();
        FPartitioned.reset();
        FPartitionsFor.reset();
        FFolder.forget();
    });
}

HistoryWriter::~HistoryWriter()
{
    QObject::disconnect(FClosing);
}

void HistoryWriter::begin(double pingTime)
{
    // Every add() until the next begin() counts toward this hour.
    FHour = LatencyHistory::hourOf(fromDayCount(pingTime));
    if (FEnabled) {
        createPartitions();
        return;
    }
    const QString reason = LatencyHistory::unusableReason(FConnection);
    // An empty reason means the history is usable; any other reason turns it off until the
    // connection closes.
    FEnabled = reason.isEmpty();
    if (*FEnabled) {
        FToldOff = false;
        FFolding = LatencyHistory::hasDays(FConnection);
        FUnit = LatencyHistory::timeUnit(FConnection);
        FPartitioned = LatencyHistory::partitioned(FConnection);
        createPartitions();
        const QString refused = FFolding ? QString() : LatencyHistory::refusedDays(FConnection);
        if (!refused.isEmpty())
            FTell(QStringLiteral("Latency history: %1; hours are kept %2 days instead")
                      .arg(refused)
                      .arg(LatencyHistory::KeptDays));
    } else if (!FToldOff) {
        // The "off" line is written once, and only written again after the history has been
        // enabled in between.
        FToldOff = true;
        FTell(QStringLiteral("Latency history is off: ") + reason);
    }
}

void HistoryWriter::createPartitions()
{
    if (!enabled() || FConnection.dialect() != DbEngine::PostgreSQL)
        return;
    const qint64 day = LatencyHistory::dayOf(FHour);
    if (FPartitionsFor == day)
        return;
    // Set before trying, so a failure is not retried for the same day on this connection.
    FPartitionsFor = day;
    try {
        if (!FPartitioned)
            FPartitioned = LatencyHistory::partitioned(FConnection);
        if (*FPartitioned)
            LatencyHistory::createPartitions(FConnection, day, day + PartitionsAhead);
    } catch (const DbError& error) {
        FTell(QStringLiteral("Latency history: the hours go to PingHours_Default: ")
            + QString::fromUtf8(error.what()));
    }
}

void HistoryWriter::add(qint64 key, std::optional<double> roundTripMs)
{
    if (!enabled())
        return;
    // The first attempt creates a zeroed Hour. Sent counts every attempt; answered counts only
    // those with a time.
    Hour& hour = FHours[{key, FHour}];
    ++hour.sent;
    if (!roundTripMs)
        return;
    const double ms = *roundTripMs;
    ++hour.answered;
    hour.sumMs += ms;
    // value_or makes the first answer both the shortest and the longest. Answers of 5 then 3 ms
    // give min 3, max 5, sum 8, last 3.
    hour.minMs = std::min(hour.minMs.value_or(ms), ms);
    hour.maxMs = std::max(hour.maxMs.value_or(ms), ms);
    hour.lastMs = ms;
}

void HistoryWriter::write()
{
    if (BatchWriter* rows = staged())
        rows->write();
}

BatchWriter* HistoryWriter::staged()
{
    if (FHours.empty() || !enabled())
        return nullptr;
    BatchWriter& rows = FPartitioned.value_or(false)      ? FRowsPacked
        : FUnit == LatencyHistory::TimeUnit::Microseconds ? FRowsUs
                                                          : FRowsMs;
    // Discarded first, so that staging again after a rolled-back batch does not write the rows
    // twice; FHours stays as it is until clear().
    rows.discard();
    for (const auto& [at, hour] : FHours)
        rows.add({at.first, at.second, hour.sent, hour.answered, stored(hour.minMs, FUnit),
            stored(hour.sumMs, FUnit), stored(hour.maxMs, FUnit), stored(hour.lastMs, FUnit)});
    return &rows;
}

BatchRows HistoryWriter::takeRows()
{
    // Staged before clear(), since staged() reads the hours clear() drops.
    BatchWriter* rows = staged();
    clear();
    return rows ? rows->takeRows() : BatchRows();
}

void HistoryWriter::clear()
{
    FHours.clear();
}

int HistoryWriter::prune()
{
    if (!enabled())
        return 0;
    try {
        // PostgreSQL: a day that is over is packed first, so that the fold finds it in one place.
        FFolder.pack(FHour);
        if (!FFolding)
            return pruneHours();
        // The folder's run gets its own PruneMs deadline, and dropFolded() runs after it.
        const int done = FFolder.run(FHour, QDeadlineTimer(PruneMs));
        return done + FFolder.dropFolded(FHour);
    } catch (const DbError& error) {
        FTell(QStringLiteral("Latency history: ") + QString::fromUtf8(error.what()));
    }
    return 0;
}

int HistoryWriter::pruneHours()
{
    // Counted in hours: if KeptDays were 7, an FHour of 1000 would keep hours from 832 on.
    const qint64 firstKept = FHour - qint64(LatencyHistory::KeptDays) * 24;
    // Hours only grow old when the hour changes: once an hour's clean-up is done, the passes of
    // the same hour write nothing more here.
    if (FPrunedBefore == firstKept)
        return 0;
    const QDeadlineTimer deadline(PruneMs);
    int removed = 0;
    // A batch below PruneRows means nothing was left, and only then is the hour marked done. A
    // batch cut off by the deadline carries over to the next pass.
    int batch = PruneRows;
    if (FPartitioned.value_or(false)) {
        for (const QString& statement : LatencyHistory::prunePackedLayout(PruneRows)) {
            // Each statement of the packed layout gets its own loop. The mark afterwards looks
            // only at the last statement's batch.
            batch = PruneRows;
            while (batch == PruneRows && !deadline.hasExpired()) {
                // A negative count from execute is taken as zero removed.
                batch = std::max(FConnection.execute(statement, {firstKept}), 0);
                removed += batch;
            }
        }
        if (batch < PruneRows)
            FPrunedBefore = firstKept;
        return removed;
    }
    PreparedStatement& hours = FConnection.dialect() == DbEngine::PostgreSQL ? FPruneHoursPg : FPruneHours;
    while (batch == PruneRows && !deadline.hasExpired()) {
        batch = std::max(hours.execute({firstKept}, QStringLiteral("Removing old latency history")), 0);
        removed += batch;
    }
    if (batch < PruneRows)
        FPrunedBefore = firstKept;
    return removed;
}
