#pragma once

#include "platform/db/PreparedStatement.h"

#include <QElapsedTimer>
#include <QList>
#include <QVariantList>

#include <functional>
#include <optional>

class DbConnection;

// Writes the outcome of the attempts of a pass into AssetList: only the three columns the server
// owns, by key. Rows are collected and committed together, one transaction per batch, through
// statements prepared once per connection and never read back. On PostgreSQL the rows of a batch
// go as arrays into one statement per ArrayRows rows (rows with the same times as one list of
// keys): a statement a row would cost a round trip a row. Failures throw DbError.
class PingWriter
{
public:
    // Longest time a written row waits before readers can see it.
    static constexpr int BatchMs = 250;
    // Rows in one statement on PostgreSQL: few round trips, and statements of tens of kilobytes.
    static constexpr int ArrayRows = 1000;

    explicit PingWriter(DbConnection& connection);
    ~PingWriter();
    PingWriter(const PingWriter&) = delete;
    PingWriter& operator=(const PingWriter&) = delete;

    // Takes the outcome of one attempt: PingedAt and NextPing, and LastPing when it answered.
    void add(qint64 key, double pingedAt, double nextPing, std::optional<double> lastPing);
    qsizetype pending() const { return FRows.size(); }
    // Whether the rows waiting now would wait longer than BatchMs once a wait of waitMs is over.
    bool due(int waitMs) const;
    // Commits the waiting rows in one transaction, or as part of the caller's when one runs. A row
    // whose device was deleted meanwhile is skipped. On failure nothing of the batch is written
    // and the rows wait for the next try. alongside runs first inside the same transaction (the
    // pass's latency history).
    void flush(const std::function<void()>& alongside = {});
    // Forgets the waiting rows.
    void discard();

private:
    struct Row {
        qint64 key = 0;
        double pingedAt = 0;
        double nextPing = 0;
        std::optional<double> lastPing;
    };
    // One statement a row.
    void writeEach();
    // Each device once, as the rows one after another would leave it.
    QList<Row> mergedRows() const;
    // PostgreSQL: rows that share their times as lists of keys, the others as arrays of keys
    // and times; ArrayRows to a statement.
    void writeArrays();
    void exec(PreparedStatement& statement, const QVariantList& values);

    DbConnection& FConnection;
    PreparedStatement FTried;
    PreparedStatement FAnswered;
    PreparedStatement FArrays;
    PreparedStatement FTriedKeys;
    PreparedStatement FAnsweredKeys;
    QList<Row> FRows;
    // Since the first of the waiting rows came.
    QElapsedTimer FOldest;
};
