#include "server/HistoryWriter.h"

#include "common/DayCount.h"
#include "common/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/PgArrayText.h"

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
                     "then PingHours.MaxMs else excluded.MaxMs end");
const QString LastMerge = QStringLiteral(" on conflict (DeviceID) do update set RoundTripMs = "
                                         "excluded.RoundTripMs, AnsweredAt = excluded.AnsweredAt");

const QString HourUpsert = QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, "
                                          "SumMs, MaxMs) values (?, ?, ?, ?, ?, ?, ?)")
    + HourMerge;
const QString LastUpsert
    = QStringLiteral("insert into PingLast (DeviceID, RoundTripMs, AnsweredAt) values (?, ?, ?)") + LastMerge;
const QString HourArrays
    = QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs) "
                     "select * from unnest(?::integer[], ?::bigint[], ?::integer[], ?::integer[], "
                     "?::double precision[], ?::double precision[], ?::double precision[])")
    + HourMerge;
const QString LastArrays = QStringLiteral("insert into PingLast (DeviceID, RoundTripMs, AnsweredAt) "
                                          "select * from unnest(?::integer[], ?::double precision[], "
                                          "?::double precision[])")
    + LastMerge;

// The oldest rows, a batch at a time, by the engine's own row address.
const QString PruneHours = QStringLiteral(
    "delete from PingHours where rowid in (select rowid from PingHours where UtcHour < ? limit %1)")
                               .arg(HistoryWriter::PruneRows);
const QString PruneHoursPg = QStringLiteral(
    "delete from PingHours where ctid in (select ctid from PingHours where UtcHour < ? limit %1)")
                                 .arg(HistoryWriter::PruneRows);
const QString PruneLast = QStringLiteral(
    "delete from PingLast where DeviceID in (select DeviceID from PingLast where AnsweredAt < ? limit %1)")
                              .arg(HistoryWriter::PruneRows);

// Rows in one statement on PostgreSQL.
constexpr std::size_t ArrayRows = 1000;

QVariant nullable(const std::optional<double>& value)
{
    return value ? QVariant(*value) : QVariant(QMetaType::fromType<double>());
}

QString arrayItem(const std::optional<double>& value)
{
    return value ? PgArrayText::number(*value) : QStringLiteral("NULL");
}

} // namespace

HistoryWriter::HistoryWriter(DbConnection& connection, std::function<void(const QString&)> tell)
    : FConnection(connection)
    , FTell(std::move(tell))
    , FHourUpsert(connection, HourUpsert)
    , FLastUpsert(connection, LastUpsert)
    , FHourArrays(connection, HourArrays)
    , FLastArrays(connection, LastArrays)
    , FPruneHours(connection, PruneHours)
    , FPruneHoursPg(connection, PruneHoursPg)
    , FPruneLast(connection, PruneLast)
{
    // The next connection may point at another inventory: it is asked again.
    FClosing = QObject::connect(
        &FConnection, &DbConnection::aboutToClose, &FConnection, [this] { FEnabled.reset(); });
}

HistoryWriter::~HistoryWriter()
{
    QObject::disconnect(FClosing);
}

void HistoryWriter::begin(double pingTime)
{
    FPingTime = pingTime;
    FHour = LatencyHistory::hourOf(FromDayCount(pingTime));
    if (FEnabled)
        return;
    FEnabled = LatencyHistory::exists(FConnection);
    if (*FEnabled) {
        FToldOff = false;
    } else if (!FToldOff) {
        FToldOff = true;
        FTell(QStringLiteral("Latency history is off: %1 has no tables PingHours and PingLast "
                             "(\"vigilo-admin upgrade\" adds them)")
                  .arg(FConnection.describe()));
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
    FLast[key] = {ms, FPingTime};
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
        QStringLiteral("The latency history of %1 device(s)").arg(FHours.size()));
}

void HistoryWriter::clear()
{
    FHours.clear();
    FLast.clear();
}

void HistoryWriter::writeEach()
{
    const QString what = QStringLiteral("Writing the latency history of %1 device(s)").arg(FHours.size());
    for (const auto& [at, hour] : FHours)
        FHourUpsert.execute({at.first, at.second, hour.sent, hour.answered, nullable(hour.minMs), hour.sumMs,
                                nullable(hour.maxMs)},
            what);
    for (const auto& [key, last] : FLast)
        FLastUpsert.execute({key, last.roundTripMs, last.answeredAt}, what);
}

void HistoryWriter::writeArrays()
{
    const QString what = QStringLiteral("Writing the latency history of %1 device(s)").arg(FHours.size());
    QStringList keys, hours, sent, answered, minMs, sumMs, maxMs;
    const auto flushHours = [&] {
        if (keys.isEmpty())
            return;
        FHourArrays.execute(
            {PgArrayText::of(keys), PgArrayText::of(hours), PgArrayText::of(sent), PgArrayText::of(answered),
                PgArrayText::of(minMs), PgArrayText::of(sumMs), PgArrayText::of(maxMs)},
            what);
        for (QStringList* list : {&keys, &hours, &sent, &answered, &minMs, &sumMs, &maxMs})
            list->clear();
    };
    for (const auto& [at, hour] : FHours) {
        keys << QString::number(at.first);
        hours << QString::number(at.second);
        sent << QString::number(hour.sent);
        answered << QString::number(hour.answered);
        minMs << arrayItem(hour.minMs);
        sumMs << PgArrayText::number(hour.sumMs);
        maxMs << arrayItem(hour.maxMs);
        if (std::size_t(keys.size()) >= ArrayRows)
            flushHours();
    }
    flushHours();

    QStringList lastKeys, roundTrips, answeredAt;
    const auto flushLast = [&] {
        if (lastKeys.isEmpty())
            return;
        FLastArrays.execute(
            {PgArrayText::of(lastKeys), PgArrayText::of(roundTrips), PgArrayText::of(answeredAt)}, what);
        for (QStringList* list : {&lastKeys, &roundTrips, &answeredAt})
            list->clear();
    };
    for (const auto& [key, last] : FLast) {
        lastKeys << QString::number(key);
        roundTrips << PgArrayText::number(last.roundTripMs);
        answeredAt << PgArrayText::number(last.answeredAt);
        if (std::size_t(lastKeys.size()) >= ArrayRows)
            flushLast();
    }
    flushLast();
}

int HistoryWriter::prune()
{
    if (!enabled())
        return 0;
    const qint64 firstKept = FHour - qint64(LatencyHistory::KeptDays) * 24;
    const double lastKept = AddSeconds(FPingTime, -qint64(LatencyHistory::KeptDays) * 86400);
    PreparedStatement& hours = FConnection.dialect() == DbEngine::PostgreSQL ? FPruneHoursPg : FPruneHours;
    QElapsedTimer elapsed;
    elapsed.start();
    int removed = 0;
    try {
        for (int batch = PruneRows; batch == PruneRows && elapsed.elapsed() < PruneMs;) {
            batch = pruneBatch(hours, firstKept);
            removed += batch;
        }
        for (int batch = PruneRows; batch == PruneRows && elapsed.elapsed() < PruneMs;) {
            batch = pruneBatch(FPruneLast, lastKept);
            removed += batch;
        }
    } catch (const DbError& error) {
        FTell(QStringLiteral("Latency history: ") + QString::fromUtf8(error.what()));
    }
    return removed;
}

int HistoryWriter::pruneBatch(PreparedStatement& statement, const QVariant& before)
{
    return std::max(statement.execute({before}, QStringLiteral("Removing old latency history")), 0);
}
