#pragma once

#include "inventory/ServerRoll.h"

#include <QDateTime>
#include <QString>

// What the server tells the web view about itself: its status and the figures of its last pass.
// The main form hands a copy over after each pass; the endpoint reads a copy per request.
struct ServerFigures {
    QString status;
    // False until the first pass has ended.
    bool passed = false;
    QDateTime passEnded;
    double passSeconds = 0;
    // Devices whose request ended in the last pass, and those of them that could not be tried
    // (a name that does not resolve, a request that could not be sent).
    qint64 passDevices = 0;
    qint64 passFailures = 0;
    // Alert command runs started since the server started.
    qint64 alertRuns = 0;
    // The inventory's servers as read after the last pass (empty without the table of servers).
    ServerRoll roll;
};
