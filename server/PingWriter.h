#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QSqlQuery>

#include <optional>

class DbConnection;

// Writes the outcome of the attempts of a pass into AssetList: only the three columns the server
// owns, by key. Rows are collected and committed together, one transaction per batch, through
// statements prepared once per connection and never read back; on PostgreSQL a batch is a single
// statement. Failures throw DbError.
class PingWriter
{
public:
    // Longest time a written row waits before readers can see it.
    static constexpr int BatchMs = 250;

    explicit PingWriter(DbConnection& connection);
    ~PingWriter();
    PingWriter(const PingWriter&) = delete;
    PingWriter& operator=(const PingWriter&) = delete;

    // Takes the outcome of one attempt: PingedAt and NextPing, and LastPing when it answered.
    void add(qint64 key, double pingedAt, double nextPing, std::optional<double> lastPing);
    qsizetype pending() const { return FRows.size(); }
    // Whether the rows waiting now would wait longer than BatchMs once a wait of waitMs is over.
    bool due(int waitMs) const;
    // Commits the waiting rows in one transaction. A row whose device was deleted meanwhile is
    // skipped. On failure nothing of the batch is written and the rows wait for the next try.
    void flush();
    // Forgets the waiting rows.
    void discard();
    // Drops the prepared statements; the connection is closing or has gone.
    void reset();

private:
    struct Row {
        qint64 key = 0;
        double pingedAt = 0;
        double nextPing = 0;
        std::optional<double> lastPing;
    };
    QSqlQuery& prepared(std::optional<QSqlQuery>& slot, const QString& sql);
    // The batch as one statement, for engines where each statement is a round trip.
    void writeInOneStatement();
    // The statement for the row with its values bound.
    QSqlQuery& bound(const Row& row);

    DbConnection& FConnection;
    QMetaObject::Connection FClosed;
    QMetaObject::Connection FOpened;
    std::optional<QSqlQuery> FTried;
    std::optional<QSqlQuery> FAnswered;
    std::optional<QSqlQuery> FBatch;
    QList<Row> FRows;
    // Since the first of the waiting rows came.
    QElapsedTimer FOldest;
};
