#pragma once

#include "inventory/PingServers.h"

#include <QDateTime>
#include <QList>
#include <QString>

class DbConnection;

// The servers of one inventory as read at one moment, and what follows from their rows: which
// have gone silent, and whose [Alerts] settings differ from another live server's. The client's
// server indicator, the web view and each server judge by these same rules.
class ServerRoll
{
public:
    // A server is silent when it has not ended a pass for three of the shortest ping intervals,
    // and at least for this long: a pass may take a while, and a server pauses between passes.
    static constexpr qint64 LeastSilenceSeconds = 120;

    ServerRoll() = default;
    ServerRoll(QList<PingServers::Server> servers, int shortestInterval);
    // The inventory's roll; an empty one when the inventory has no table of servers. Throws
    // DbError.
    static ServerRoll read(DbConnection& connection);

    const QList<PingServers::Server>& servers() const { return FServers; }
    bool isEmpty() const { return FServers.isEmpty(); }
    qint64 silentAfterSeconds() const { return FSilentAfter; }

    bool silent(const PingServers::Server& server, const QDateTime& now) const;
    int silentCount(const QDateTime& now) const;
    // The servers that ping now, other than the one with the key, whose [Alerts] settings differ
    // from that one's.
    QList<PingServers::Server> alertsDifferingFrom(const QString& key, const QDateTime& now) const;
    // Whether two servers that ping now have different [Alerts] settings.
    bool alertsDiffer(const QDateTime& now) const;

    // "host (sites A, B; process 123)", for messages and lists.
    static QString describe(const PingServers::Server& server);
    // One word for a server's state: "pinging", "stopped" or "silent".
    QString stateOf(const PingServers::Server& server, const QDateTime& now) const;
    // "2 servers, 1 silent"; "" for an empty roll.
    QString summary(const QDateTime& now) const;

private:
    QList<PingServers::Server> FServers;
    qint64 FSilentAfter = LeastSilenceSeconds;
};
