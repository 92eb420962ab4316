#pragma once

#include <QString>

class DbConnection;

// Rows of the latency history as tests and benchmarks set them up, times in milliseconds.
namespace HistoryRows
{

// An "insert into PingHours (or PingDays) (columns) values ..." as the inventory takes it: where it
// stores the times as whole microseconds (LatencyHistory::timeUnit), the columns MinMs, SumMs,
// MaxMs and LastMs go to the stored ones, rounded to the microsecond; where PingHours is a view
// (PostgreSQL, LatencyHistory::partitioned) the rows go to PingHourRows; elsewhere the text as given.
// The values, literal or bound, stay in milliseconds.
QString inserting(DbConnection& db, const QString& insert);

} // namespace HistoryRows
