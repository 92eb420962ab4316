#pragma once

#include <QObject>
#include <QSqlQuery>

#include <optional>

class DbConnection;

// Writes the outcome of one attempt into AssetList: only the three columns the server owns, by
// key, through statements prepared once per connection and never read back. Failures throw
// DbError.
class PingWriter
{
public:
    explicit PingWriter(DbConnection& connection);
    ~PingWriter();
    PingWriter(const PingWriter&) = delete;
    PingWriter& operator=(const PingWriter&) = delete;

    // PingedAt and NextPing, and LastPing when there is one. False when no row has that key any
    // more: the device was deleted while the pass ran.
    bool write(qint64 key, double pingedAt, double nextPing, std::optional<double> lastPing);
    // Drops the prepared statements; the connection is closing or has gone.
    void reset();

private:
    QSqlQuery& prepared(bool withLastPing);

    DbConnection& FConnection;
    QMetaObject::Connection FClosed;
    QMetaObject::Connection FOpened;
    std::optional<QSqlQuery> FTried;
    std::optional<QSqlQuery> FAnswered;
};
