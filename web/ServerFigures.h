#pragma once

#include "inventory/ServerRoll.h"

#include <QDateTime>
#include <QString>

// What the server tells the web view about itself: its status and the figures of its last pass.
// The main form hands a copy over after each pass; the endpoint reads a copy per request.
struct ServerFigures {
    QString status;
    // The last pass; none yet until the first has ended.
    PingServers::PassFigures pass;
    bool passed() const { return pass.ended.isValid(); }
    // Alert command runs started since the server started.
    qint64 alertRuns = 0;
    // The inventory's servers as read after the last pass (empty without the table of servers).
    ServerRoll roll;
};
