#pragma once

#include "inventory/PingServers.h"
#include "inventory/ServerRoll.h"
#include "web/ServerFigures.h"

#include <QString>
#include <QStringList>

class DbConnection;

// This server's row among the inventory's servers: written after every pass with the pass's
// figures, marked when the operator stops the cycle and removed when the server ends. After
// writing it reads the roll, which the web view shows, and tells once when another live server
// alerts by other [Alerts] settings. An inventory without the table of servers is left alone.
class ServerPresence
{
public:
    // Who this server is and what it serves, as its settings file says; set at each restart.
    void configure(const QString& settingsFile, const QStringList& sites, const QString& alertsDigest);
    QString key() const { return FSelf.key; }

    struct Report {
        ServerRoll roll;
        // A status to show once ("" when there is nothing new): settings that differ from another
        // server's, or why the row cannot be written.
        QString news;
        // The row could not be written: the caller looks whether the connection is lost.
        QString failure;
    };
    // After a pass that ran its course, on an open connection. Never throws: a failure is told in
    // the news once.
    Report passEnded(DbConnection& connection, const ServerFigures& figures);
    // A pass failed: nothing more is written until a pass goes through, so that a stop or an end
    // never waits on a database that is locked or gone.
    void passFailed() { FListed = false; }
    // The cycle was stopped, or the server ends; best effort on an open connection, after a pass
    // that went through.
    void stopped(DbConnection& connection, const QString& status);
    void leave(DbConnection& connection);

    // Rows of servers silent this long are removed by the next server that writes its own.
    static constexpr int ForgetAfterDays = 7;

private:
    QString onceOnly(const QString& news);
    QString differingAlerts(const ServerRoll& roll) const;

    PingServers::Server FSelf;
    QString FLastNews;
    // The row was written by the last pass.
    bool FListed = false;
};
