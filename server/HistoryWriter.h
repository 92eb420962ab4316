#pragma once

#include "inventory/LatencyHistory.h"
#include "platform/db/BatchWriter.h"
#include "platform/db/PreparedStatement.h"
#include "server/HistoryFolder.h"

#include <QMetaObject>
#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <utility>

class DbConnection;

// Writes the latency history of the pass beside its rows: per device and hour the requests sent
// and answered with their shortest, summed and longest round-trip time and the last answer's.
// Attempts are added up in memory and written as one upsert per device and hour, inside the
// transaction of the pass's batch (through the batch writer, with the pass's rows). Whether the inventory
// keeps a history is asked once per connection; without its table nothing is written and that is said once.
// Old hours are folded into days, and old days removed, in small slices (HistoryFolder), so that
// no pass waits long for them; an inventory without the day table has its old hours removed.
class HistoryWriter
{
public:
    // Hours one clean-up statement removes at most, and how long the clean-up of a pass may take.
    static constexpr int PruneRows = 1000;
    static constexpr int PruneMs = 100;
    // PostgreSQL: the days after the current one whose partitions of PingHours are made ahead.
    static constexpr int PartitionsAhead = 3;

    // tell: a line for the operator (the server's standard error).
    HistoryWriter(DbConnection& connection, std::function<void(const QString& text)> tell);
    ~HistoryWriter();
    HistoryWriter(const HistoryWriter&) = delete;
    HistoryWriter& operator=(const HistoryWriter&) = delete;

    // The days the hours and the days are kept where the inventory has the day table.
    void setKept(int hourlyDays, int dailyDays) { FFolder.setKept(hourlyDays, dailyDays); }
    // At the start of a pass at pingTime (a day count), outside any transaction: asks whether the
    // inventory has the history, and the day table, once per connection; on a PostgreSQL
    // inventory partitioned by day makes the partitions of the day and the next ones, once a day.
    void begin(double pingTime);
    bool enabled() const { return FEnabled.value_or(false); }
    bool folding() const { return enabled() && FFolding; }
    // For tests: the seam inside each fold's transaction.
    HistoryFolder& folder() { return FFolder; }
    // One request of the pass that went out: answered in roundTripMs, or not answered.
    void add(qint64 key, std::optional<double> roundTripMs);
    qsizetype pending() const { return qsizetype(FHours.size()); }
    // Writes what was added, inside the caller's transaction (or one of its own). The rows stay
    // until clear(), so that a batch rolled back afterwards can be written again. Throws DbError.
    void write();
    // What was added, as rows waiting in a batch writer to go with the pass's rows; nullptr when
    // there is nothing to write.
    BatchWriter* staged();
    // What was added, as rows to be written on another connection (none where there is no
    // history); forgotten here.
    BatchRows takeRows();
    void clear();
    // Folds the hours older than the hourly days into days and removes the days older than the
    // daily days; without the day table removes the hours older than KeptDays, a batch at a time.
    // For at most PruneMs; answers the rows removed (hours; with the day table days and slices
    // folded). A failure is told, not thrown: it waits for the next pass.
    int prune();

private:
    struct Hour {
        int sent = 0;
        int answered = 0;
        std::optional<double> minMs;
        double sumMs = 0;
        std::optional<double> maxMs;
        std::optional<double> lastMs;
    };

    DbConnection& FConnection;
    std::function<void(const QString&)> FTell;
    QMetaObject::Connection FClosing;
    int pruneHours();
    void createPartitions();

    std::optional<bool> FEnabled;
    bool FFolding = false;
    bool FToldOff = false;
    qint64 FHour = 0;
    // The clean-up has removed every hour before this one, on this connection.
    std::optional<qint64> FPrunedBefore;
    std::optional<bool> FPartitioned;
    // The day whose partitions were made, on this connection.
    std::optional<qint64> FPartitionsFor;
    // By device and hour.
    std::map<std::pair<qint64, qint64>, Hour> FHours;
    // The unit the times are stored in, asked once per connection.
    LatencyHistory::TimeUnit FUnit = LatencyHistory::TimeUnit::Milliseconds;
    BatchWriter FRowsMs;
    BatchWriter FRowsUs;
    BatchWriter FRowsPacked;
    PreparedStatement FPruneHours;
    PreparedStatement FPruneHoursPg;
    HistoryFolder FFolder;
};
