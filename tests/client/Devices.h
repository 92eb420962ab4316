#pragma once

#include <QDateTime>

class DbConnection;

// Device rows for the main window's tests and screenshots (rows go in through Devices::insert).
namespace ClientDevices
{

// NextPing a day from now: a server running on the inventory leaves such a row as written.
double dayAhead();

// A day count at a time of 1 May 2024.
double at(int hour, int minute, int second);

// A few dozen devices over several roles in every colour state, one not monitored, answers and
// attempts relative to now.
void fillDemo(DbConnection& db);

} // namespace ClientDevices
