#pragma once

#include "platform/db/DbEngine.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

// The servers that ping the inventory, one row each in the table PingServers beside AssetList:
// each server writes its own row after every pass, so that anyone reading the inventory sees how
// many servers serve it and which of them has gone silent. An inventory without the table works
// as before: its servers simply are not listed.
namespace PingServers
{

// What one pass of a server did: when it ended (invalid before the first), how long it took, the
// devices whose request ended in it, and those of them that could not be tried (a name that does
// not resolve, a request that could not be sent).
struct PassFigures {
    QDateTime ended;
    double seconds = 0;
    qint64 devices = 0;
    qint64 failures = 0;
};

struct Server {
    // Who the server is: "user@host:settings file", the same across restarts of one server.
    QString key;
    QString host;
    qint64 processId = 0;
    QDateTime started;
    // The sites it serves; empty: every site.
    QStringList sites;
    QString version;
    // Of its [Alerts] settings: servers whose digests differ alert differently for one device.
    QString alertsDigest;
    // False once its operator stopped it: a stopped server is not silent.
    bool pinging = true;
    PassFigures pass;
    qint64 alertRuns = 0;
    QString status;
};

// The data definition for an engine, harmless when the table exists.
QStringList schemaStatements(DbEngine engine);
bool exists(DbConnection& connection);
// Creates the table; false when it existed already. Throws DbError.
bool create(DbConnection& connection);

// Writes the server's row in place of the one it had. Throws DbError.
void write(DbConnection& connection, const Server& server);
// Removes the server's row: a server that ends is no longer one of the inventory's.
void remove(DbConnection& connection, const QString& key);
// Removes the rows of servers that have not passed since before the given time.
int forgetSilentSince(DbConnection& connection, const QDateTime& time);
// Every row, by host. Throws DbError.
QList<Server> read(DbConnection& connection);
// The shortest ping interval of the inventory in seconds; 0 when no device is pinged.
int shortestInterval(DbConnection& connection);

} // namespace PingServers
