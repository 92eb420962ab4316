#pragma once

class Goals;

// What a year of latency history costs in a fixed budget: 90 days of history of 10,000 devices
// (the last 14 days in hours, the others folded into days) written with a fast-forwarded clock
// through the server's writer and folder, on SQLite and PostgreSQL; the bytes a device-hour and a
// device-day take there, the total against the goal, the time of one day's fold and of dropping a
// day's partition; then the chart's reading of one device over a year among 60,000.
namespace HistoryBudget
{

void run(bool postgres, Goals& goals);

} // namespace HistoryBudget
