#pragma once

#include "platform/db/BatchTable.h"
#include "platform/db/DbEngine.h"
#include "platform/db/SqlStatement.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <optional>

class DbConnection;

// The latency history beside the inventory, two tables. PingHours: per device and hour the echo
// requests sent and answered with the shortest, summed and longest round-trip time in
// milliseconds, and the round-trip time of the hour's last answer; a device's last round-trip time
// is that of its latest hour. PingDays: the same per device and UTC day (without a last answer),
// the hours older than a few weeks folded into it. AssetList and AddInfo stay as they are: an
// inventory without the tables is simply one without history, and one with PingHours alone keeps
// its hours for KeptDays.
//
// Hours and days are counted from 1970-01-01 00:00 UTC, so that the hour the clocks go back in
// autumn stays two hours; they are shown in local time.
namespace LatencyHistory
{

// The unit the times are stored in: milliseconds on PostgreSQL and in an SQLite inventory of an
// earlier version; whole microseconds in an SQLite inventory made or upgraded by this version,
// where MinMs, SumMs, MaxMs and LastMs are computed from them when read (readers see milliseconds
// either way). Writers and the fold write the stored columns.
enum class TimeUnit { Milliseconds, Microseconds };

// Hours older than this are removed by the server where there is no PingDays to fold them into.
constexpr int KeptDays = 90;

// The data definition for an engine, each statement harmless when its table or index exists.
QStringList schemaStatements(DbEngine engine);

// The unit of the inventory's history (of PingHours, which PingDays follows).
TimeUnit timeUnit(DbConnection& connection);

// Whether the history's hour table exists, and its day table.
bool exists(DbConnection& connection);
bool hasDays(DbConnection& connection);

// Why the history cannot be used, fit for a message: the table is missing, or it is there and this
// user may not read or write it. "" when it can be used.
QString unusableReason(DbConnection& connection);
// The same for the day table, but "" also when it is missing: only a table there that this user
// may not use is worth a word.
QString refusedDays(DbConnection& connection);

// Creates the tables that are missing, with their indexes, in one transaction; answers their
// names (empty when both existed already). Nothing else in the database changes. Throws DbError
// when creating fails, and when a table is there but this user may not use it.
QStringList create(DbConnection& connection);

// The hour a time falls in, and the local time at which an hour starts.
qint64 hourOf(const QDateTime& time);
QDateTime hourStart(qint64 hour);
// The UTC day an hour falls in, and its first hour.
qint64 dayOf(qint64 hour);
qint64 firstHourOf(qint64 day);

// The hours of one device from fromHour on, oldest first: UtcHour, Sent, Answered, MinMs, SumMs,
// MaxMs.
SqlStatement selectHours(qint64 deviceKey, qint64 fromHour);
// The same for all devices with an address, added up per hour.
SqlStatement selectHoursOfAddress(const QString& address, qint64 fromHour);
// The days of one device from fromDay on, oldest first: UtcDay, Sent, Answered, MinMs, SumMs,
// MaxMs; a day's folded row and its hours not folded yet are added up. withDays false: an
// inventory without PingDays, its hours added up per day.
SqlStatement selectDays(qint64 deviceKey, qint64 fromDay, bool withDays);
// The same for all devices with an address.
SqlStatement selectDaysOfAddress(const QString& address, qint64 fromDay, bool withDays);

// The rows of passes, for a batch writer: rows (DeviceID, UtcHour, Sent, Answered, and the
// shortest, summed, longest and last time in the unit given). A later pass of the same hour adds to the hour;
// a time that is NULL (no answer yet) is taken over by the other side's.
// packedLayout: PostgreSQL's layout of this version, where the rows go to PingHourRows.
BatchTable hours(TimeUnit unit, bool packedLayout);
// Removes up to rows of the oldest hours, those before the hour given as the one parameter: on
// PostgreSQL by row address, as an array (which reads the rows by address instead of joining the
// whole table); on SQLite by primary key.
QString pruneHours(DbEngine engine, int rows);
// The same for the days before the day given (PostgreSQL; SQLite removes days by pruneDaySlice).
QString pruneDays(DbEngine engine, int rows);

// The hour of a device from fromKey on that lies before the hour given, as DeviceID and UtcHour:
// where the fold goes on; no row when every older hour of those devices is folded.
SqlStatement selectHourBefore(DbEngine engine, bool packedLayout, qint64 hour, qint64 fromKey);
// SQLite: the first device from fromKey on with a day before the day given, as DeviceID and UtcDay;
// and the removal of the days before a day of a range of keys (the first key, the key after the
// last, the day). The tables of SQLite keep no index on the time: they are read in the order of
// the primary key.
SqlStatement selectDayBefore(qint64 day, qint64 fromKey);
QString pruneDaySlice();
// Folds the hours of one UTC day of the devices in a key range (the first key and the key after
// the last) into their day rows, adding to a row that is there. The statements delete the hours
// they fold, so that run in one transaction a day is never counted twice, also by two servers
// folding at once: on SQLite the transaction holds the write lock from its begin (the second finds
// the hours gone); on PostgreSQL one statement adds exactly the hours it deleted (rows and packed
// days), and a second one waits for the rows and finds them gone.
QList<SqlStatement> foldHours(
    DbEngine engine, TimeUnit unit, bool packedLayout, qint64 day, qint64 firstKey, qint64 keyEnd);
// PostgreSQL's layout of this version without PingDays: removes up to rows of the hours before the
// hour given as the one parameter, the rows and then the packed days.
QStringList prunePackedLayout(int rows);

// PostgreSQL: whether the history has this version's layout (made or upgraded by it): PingHours a
// view of PingHourRows, the hours of the days not over yet as rows in a partition per UTC day, and
// PingHourDays, the hours of each device and day that is over packed into one row of 24-element
// arrays. The hours of an earlier version are one table, their old rows deleted in slices.
bool partitioned(DbConnection& connection);
// Creates the day partitions from fromDay to toDay that are missing, each harmless when another
// server makes it at the same moment; answers the days made. Throws DbError when one could not be
// made (its hours then go to the default partition).
QList<qint64> createPartitions(DbConnection& connection, qint64 fromDay, qint64 toDay);
// Drops the day partitions before the day given that hold no hour (all folded), each in a
// transaction of its own; answers the days dropped. One that another server drops at the same
// moment is no failure. Throws DbError.
QList<qint64> dropPartitionsBefore(DbConnection& connection, qint64 day);
// Packs the hours of the oldest day partition before the day given into PingHourDays and drops the
// partition, in one transaction; answers that day, nothing when there was none. One that another
// server packs at the same moment is no failure. Throws DbError.
std::optional<qint64> packDayBefore(DbConnection& connection, qint64 day);
// Brings the history tables of an earlier version to this version's layout, in one transaction,
// every row kept: on SQLite tables without row ids with the times in whole microseconds (rounded
// to the microsecond), on PostgreSQL the layout above (the single times of both tables stored as
// 4-byte reals, rounded to seven digits). Answers the tables converted.
QStringList convert(DbConnection& connection);

// Where the device list reads the last round-trip times: nowhere (no history), the hours, or the
// hours of this version's PostgreSQL layout.
enum class RoundTrips { None, Hours, PackedHours };
RoundTrips roundTrips(DbConnection& connection);
// The column of the device list that holds the last round-trip time (RoundTripMs), that of the
// device's latest hour with an answer; read a device at a time, so that the engine never reads
// the whole history. With PackedHours the open days' rows are read first, then the latest packed
// day with an answer: through the view every packed day of each device would be unpacked.
QString roundTripColumn(RoundTrips where);

} // namespace LatencyHistory
