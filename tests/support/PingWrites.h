#pragma once

#include <QHash>
#include <QString>

class DbConnection;

// A witness of the server's writes, for tests and benchmarks only: a table of its own beside the
// inventory's and a trigger that adds a line to it for every row an update gives a PingedAt, the
// time of a written attempt (a claim and its release set NextPing only). Throws DbError.
class PingWrites
{
public:
    // Makes the table and the trigger in the inventory the connection opens.
    explicit PingWrites(DbConnection& connection);

    // Each device written, with how often.
    QHash<qint64, int> perDevice();
    // Writes of devices at the given PingedAt.
    int at(double pingedAt);
    void clear();

private:
    DbConnection& FConnection;
};
