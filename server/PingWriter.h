#pragma once

#include "platform/db/BatchWriter.h"

#include <QElapsedTimer>

#include <optional>

class DbConnection;

// Writes the outcome of the attempts of a pass into AssetList: only the three columns the server
// owns, by key. Rows are collected and committed together through the batch writer (a few
// statements a batch, prepared once per connection, never read back). Failures throw DbError.
class PingWriter
{
public:
    // Longest time a written row waits before readers can see it.
    static constexpr int BatchMs = 250;
    // Rows in one statement on PostgreSQL.
    static constexpr int ArrayRows = BatchWriter::MostRows;

    explicit PingWriter(DbConnection& connection);
    ~PingWriter();
    PingWriter(const PingWriter&) = delete;
    PingWriter& operator=(const PingWriter&) = delete;

    // Takes the outcome of one attempt: PingedAt and NextPing, and LastPing when it answered.
    void add(qint64 key, double pingedAt, double nextPing, std::optional<double> lastPing);
    qsizetype pending() const { return FRows.pending(); }
    // Whether the rows waiting now would wait longer than BatchMs once a wait of waitMs is over.
    bool due(int waitMs) const;
    // Commits the waiting rows all or nothing, or as part of the caller's transaction when one
    // runs. A row whose device was deleted meanwhile is skipped. On failure nothing of the batch
    // is written and the rows wait for the next try. The rows waiting in alongside (the pass's
    // latency history) go with them, in the same statement where the engine allows.
    void flush(BatchWriter* alongside = nullptr);
    // Forgets the waiting rows.
    void discard();
    // The waiting rows, taken out to be written on another connection (Inventory::outcomes()).
    BatchRows takeRows() { return FRows.takeRows(); }

private:
    BatchWriter FRows;
    // Since the first of the waiting rows came.
    QElapsedTimer FOldest;
};
