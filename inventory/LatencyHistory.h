#pragma once

#include "platform/db/BatchTable.h"
#include "platform/db/DbEngine.h"
#include "platform/db/SqlStatement.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

class DbConnection;

// The latency history beside the inventory, one table PingHours: per device and hour the echo
// requests sent and answered with the shortest, summed and longest round-trip time in
// milliseconds, and the round-trip time of the hour's last answer; a device's last round-trip time
// is that of its latest hour. AssetList and AddInfo stay as they are: an inventory without the
// table is simply one without history.
//
// Hours are counted from 1970-01-01 00:00 UTC, so that the hour the clocks go back in autumn
// stays two hours; they are shown in local time.
namespace LatencyHistory
{

// Rows older than this are removed by the server.
constexpr int KeptDays = 90;

// The data definition for an engine, each statement harmless when its table or index exists.
QStringList schemaStatements(DbEngine engine);

// Whether the history's table exists.
bool exists(DbConnection& connection);

// Why the history cannot be used, fit for a message: the table is missing, or it is there and this
// user may not read or write it. "" when it can be used.
QString unusableReason(DbConnection& connection);

// Creates the table and its index in one transaction; false when it existed already. Nothing
// else in the database changes. Throws DbError when creating fails, and when the table is there
// but this user may not use it.
bool create(DbConnection& connection);

// The hour a time falls in, and the local time at which an hour starts.
qint64 hourOf(const QDateTime& time);
QDateTime hourStart(qint64 hour);

// The hours of one device from fromHour on, oldest first: UtcHour, Sent, Answered, MinMs, SumMs,
// MaxMs.
SqlStatement selectHours(qint64 deviceKey, qint64 fromHour);
// The same for all devices with an address, added up per hour.
SqlStatement selectHoursOfAddress(const QString& address, qint64 fromHour);

// The rows of passes, for a batch writer: rows (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs,
// MaxMs, LastMs). A later pass of the same hour adds to the hour; a time that is NULL (no answer
// yet) is taken over by the other side's.
BatchTable hours();
// Removes up to rows of the oldest hours, those before the hour given as the one parameter, by the
// engine's own row address (on PostgreSQL as an array, which reads the rows by address instead of
// joining the whole table).
QString pruneHours(DbEngine engine, int rows);

// The column of the device list that holds the last round-trip time (RoundTripMs), and the join
// that brings it: the device's latest hour with an answer.
QString roundTripColumn();
QString roundTripJoin();

// A round-trip time as the programs show it: "0.05 ms", "23.4 ms", "250 ms".
QString roundTripText(double milliseconds);

} // namespace LatencyHistory
