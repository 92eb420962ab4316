#pragma once

class Goals;

// What a year of latency history costs in a fixed budget: 90 days of history of 10,000 devices
// (the last 14 days in hours, the others folded into days) written with a fast-forwarded clock
// through the server's writer and folder, on SQLite and PostgreSQL; the bytes a device-hour and a
// device-day take there, the total against the goal, the time of one day's fold and of packing a
// day that is over (PostgreSQL); then the chart's reading of one device over a year among 60,000
// and the device list's last round trips.
namespace HistoryBudget
{

void run(bool sqlite, bool postgres, Goals& goals);

} // namespace HistoryBudget
