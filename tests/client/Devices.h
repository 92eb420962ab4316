#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>

class DbConnection;

// Device rows for the main window's tests, screenshots and benchmark.
namespace ClientDevices
{

struct Device {
    QString ip;
    QString name;
    QString site;
    QVariant role; // null: no role
    int interval = 60;
    QVariant lastPing; // day counts; null when never
    QVariant pingedAt;
};

// Adds the device; answers its AutoInc. NextPing lies a day ahead, so that a server running on
// the inventory leaves the row as written.
int add(DbConnection& db, const Device& device);

// A day count at a time of 1 May 2024.
double at(int hour, int minute, int second);

// A few dozen devices over several roles in every colour state, one not monitored, answers and
// attempts relative to now.
void fillDemo(DbConnection& db);

} // namespace ClientDevices
