#include "server/HistoryWriter.h"

#include "text/Counted.h"
#include "inventory/DayCount.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/PgArrays.h"

#include <QElapsedTimer>
#include <QStringList>

#include <algorithm>

namespace
{

// A later pass of the same hour adds to the hour; a time that is NULL (no answer yet) is taken
// over by the other side's.
const QString HourMerge
    = QStringLiteral(" on conflict (DeviceID, UtcHour) do update set "
                     "Sent = PingHours.Sent + excluded.Sent, "
                     "Answered = PingHours.Answered + excluded.Answered, "
                     "MinMs = case when excluded.MinMs is null or PingHours.MinMs <= excluded.MinMs "
                     "then PingHours.MinMs else excluded.MinMs end, "
                     "SumMs = PingHours.SumMs + excluded.SumMs, "
                     "MaxMs = case when excluded.MaxMs is null or PingHours.MaxMs >= excluded.MaxMs "
                     "then PingHours.MaxMs else excluded.MaxMs end, "
                     "LastMs = coalesce(excluded.LastMs, PingHours.LastMs)");

// rows: how many rows the statement takes.
QString hourUpsert(int rows)
{
    const QStringList values(rows, QStringLiteral("(?, ?, ?, ?, ?, ?, ?, ?)"));
    return QStringLiteral(
               "insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs, LastMs) "
               "values ")
        + values.join(QStringLiteral(", ")) + HourMerge;
}
const QString HourArrays
    = QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs, LastMs) "
                     "select * from unnest(?::integer[], ?::bigint[], ?::integer[], ?::integer[], "
                     "?::double precision[], ?::double precision[], ?::double precision[], "
                     "?::double precision[])")
    + HourMerge;

// The oldest rows, a batch at a time, by the engine's own row address (on PostgreSQL as an array,
// which reads the rows by address instead of joining the whole table).
const QString PruneHours = QStringLiteral(
    "delete from PingHours where rowid in (select rowid from PingHours where UtcHour < ? limit %1)")
                               .arg(HistoryWriter::PruneRows);
const QString PruneHoursPg = QStringLiteral(
    "delete from PingHours where ctid = any(array(select ctid from PingHours where UtcHour < ? limit %1))")
                                 .arg(HistoryWriter::PruneRows);

// Rows in one statement on PostgreSQL, and on SQLite (a statement a row costs more in the driver
// than in the engine).
constexpr std::size_t ArrayRows = 1000;
constexpr qsizetype ChunkRows = 100;
// The values of an hour row.
constexpr qsizetype Columns = 8;

QVariant nullable(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

QString arrayItem(const std::optional<double>& value)
{
    return value ? PgArrays::Number(*value) : QStringLiteral("NULL");
}

} // namespace

HistoryWriter::HistoryWriter(DbConnection& connection, std::function<void(const QString&)> tell)
    : FConnection(connection)
    , FTell(std::move(tell))
    , FHourUpsert(connection, hourUpsert(1))
    , FHourChunk(connection, hourUpsert(ChunkRows))
    , FHourArrays(connection, HourArrays)
    , FPruneHours(connection, PruneHours)
    , FPruneHoursPg(connection, PruneHoursPg)
{
    // The next connection may point at another inventory: it is asked again.
    FClosing = QObject::connect(&FConnection, &DbConnection::aboutToClose, &FConnection, [this] {
        FEnabled.reset();
        FPrunedBefore.reset();
    });
}

HistoryWriter::~HistoryWriter()
{
    QObject::disconnect(FClosing);
}

void HistoryWriter::begin(double pingTime)
{
    FHour = LatencyHistory::hourOf(FromDayCount(pingTime));
    if (FEnabled)
        return;
    const QString reason = LatencyHistory::unusableReason(FConnection);
    FEnabled = reason.isEmpty();
    if (*FEnabled) {
        FToldOff = false;
    } else if (!FToldOff) {
        FToldOff = true;
        FTell(QStringLiteral("Latency history is off: ") + reason);
    }
}

void HistoryWriter::add(qint64 key, std::optional<double> roundTripMs)
{
    if (!enabled())
        return;
    Hour& hour = FHours[{key, FHour}];
    ++hour.sent;
    if (!roundTripMs)
        return;
    const double ms = *roundTripMs;
    ++hour.answered;
    hour.sumMs += ms;
    hour.minMs = std::min(hour.minMs.value_or(ms), ms);
    hour.maxMs = std::max(hour.maxMs.value_or(ms), ms);
    hour.lastMs = ms;
}

void HistoryWriter::write()
{
    if (FHours.empty() || !enabled())
        return;
    FConnection.inTransaction(
        [this] {
            if (FConnection.engine() == DbEngine::PostgreSQL)
                writeArrays();
            else
                writeEach();
        },
        QStringLiteral("The latency history of %1")
            .arg(Counted(qint64(FHours.size()), QStringLiteral("device"))));
}

void HistoryWriter::clear()
{
    FHours.clear();
}

void HistoryWriter::writeEach()
{
    const QString what = QStringLiteral("Writing the latency history of %1")
                             .arg(Counted(qint64(FHours.size()), QStringLiteral("device")));
    QVariantList values;
    for (const auto& [at, hour] : FHours) {
        values << at.first << at.second << hour.sent << hour.answered << nullable(hour.minMs) << hour.sumMs
               << nullable(hour.maxMs) << nullable(hour.lastMs);
        if (values.size() == ChunkRows * Columns) {
            FHourChunk.execute(values, what);
            values.clear();
        }
    }
    // The rest a row a statement.
    for (qsizetype at = 0; at < values.size(); at += Columns)
        FHourUpsert.execute(values.mid(at, Columns), what);
}

void HistoryWriter::writeArrays()
{
    const QString what = QStringLiteral("Writing the latency history of %1")
                             .arg(Counted(qint64(FHours.size()), QStringLiteral("device")));
    QStringList keys, hours, sent, answered, minMs, sumMs, maxMs, lastMs;
    const auto flush = [&] {
        if (keys.isEmpty())
            return;
        FHourArrays.execute(
            {PgArrays::Literal(keys), PgArrays::Literal(hours), PgArrays::Literal(sent),
                PgArrays::Literal(answered), PgArrays::Literal(minMs), PgArrays::Literal(sumMs),
                PgArrays::Literal(maxMs), PgArrays::Literal(lastMs)},
            what);
        for (QStringList* list : {&keys, &hours, &sent, &answered, &minMs, &sumMs, &maxMs, &lastMs})
            list->clear();
    };
    for (const auto& [at, hour] : FHours) {
        keys << QString::number(at.first);
        hours << QString::number(at.second);
        sent << QString::number(hour.sent);
        answered << QString::number(hour.answered);
        minMs << arrayItem(hour.minMs);
        sumMs << PgArrays::Number(hour.sumMs);
        maxMs << arrayItem(hour.maxMs);
        lastMs << arrayItem(hour.lastMs);
        if (std::size_t(keys.size()) >= ArrayRows)
            flush();
    }
    flush();
}

int HistoryWriter::prune()
{
    if (!enabled())
        return 0;
    const qint64 firstKept = FHour - qint64(LatencyHistory::KeptDays) * 24;
    // Hours only grow old when the hour changes: once an hour's clean-up is done, the passes of
    // the same hour write nothing more here.
    if (FPrunedBefore == firstKept)
        return 0;
    PreparedStatement& hours = FConnection.dialect() == DbEngine::PostgreSQL ? FPruneHoursPg : FPruneHours;
    QElapsedTimer elapsed;
    elapsed.start();
    int removed = 0;
    try {
        int batch = PruneRows;
        while (batch == PruneRows && elapsed.elapsed() < PruneMs) {
            batch = std::max(hours.execute({firstKept}, QStringLiteral("Removing old latency history")), 0);
            removed += batch;
        }
        if (batch < PruneRows)
            FPrunedBefore = firstKept;
    } catch (const DbError& error) {
        FTell(QStringLiteral("Latency history: ") + QString::fromUtf8(error.what()));
    }
    return removed;
}
