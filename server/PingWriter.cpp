#include "server/PingWriter.h"

#include "text/Counted.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/PgArrays.h"

#include <QHash>

#include <map>
#include <tuple>

namespace
{

const QString TriedUpdate
    = QStringLiteral("update AssetList set PingedAt = ?, NextPing = ? where AutoInc = ?");
const QString AnsweredUpdate
    = QStringLiteral("update AssetList set PingedAt = ?, NextPing = ?, LastPing = ? where AutoInc = ?");
// Both updates in one: a NULL LastPing in the arrays (no answer) leaves the column as it was.
const QString ArrayUpdate = QStringLiteral(
    "update AssetList set PingedAt = v.PingedAt, NextPing = v.NextPing, "
    "LastPing = coalesce(v.LastPing, AssetList.LastPing) "
    "from unnest(?::bigint[], ?::double precision[], ?::double precision[], ?::double precision[]) "
    "as v(AutoInc, PingedAt, NextPing, LastPing) where AssetList.AutoInc = v.AutoInc");

// A pass gives all its devices one PingedAt, one NextPing per PingInterval and one LastPing:
// rows that share their times go as a list of keys, which is less to send and to parse than
// three arrays of numbers.
const QString TriedKeysUpdate = QStringLiteral(
    "update AssetList set PingedAt = ?, NextPing = ? where AutoInc = any(cast(? as bigint[]))");
const QString AnsweredKeysUpdate = QStringLiteral("update AssetList set PingedAt = ?, NextPing = ?, "
                                                  "LastPing = ? where AutoInc = any(cast(? as bigint[]))");
// Fewer rows with the same times go with the arrays.
constexpr qsizetype LeastSharedRows = 16;

} // namespace

PingWriter::PingWriter(DbConnection& connection)
    : FConnection(connection)
    , FTried(connection, TriedUpdate)
    , FAnswered(connection, AnsweredUpdate)
    , FArrays(connection, ArrayUpdate)
    , FTriedKeys(connection, TriedKeysUpdate)
    , FAnsweredKeys(connection, AnsweredKeysUpdate)
{
}

PingWriter::~PingWriter() = default;

void PingWriter::add(qint64 key, double pingedAt, double nextPing, std::optional<double> lastPing)
{
    if (FRows.isEmpty())
        FOldest.start();
    FRows.append({key, pingedAt, nextPing, lastPing});
}

bool PingWriter::due(int waitMs) const
{
    return !FRows.isEmpty() && FOldest.elapsed() + waitMs >= BatchMs;
}

void PingWriter::discard()
{
    FRows.clear();
}

void PingWriter::flush(const std::function<void()>& alongside)
{
    if (FRows.isEmpty())
        return;
    // Inside a transaction of the caller's the batch is part of that one.
    FConnection.inTransaction(
        [this, &alongside] {
            if (alongside)
                alongside();
            // Through ODBC the driver's own binding decides what an array parameter is: a row a
            // statement there.
            if (FConnection.engine() == DbEngine::PostgreSQL)
                writeArrays();
            else
                writeEach();
        },
        QStringLiteral("The outcome of %1").arg(Counted(qint64(FRows.size()), QStringLiteral("device"))));
    FRows.clear();
}

void PingWriter::exec(PreparedStatement& statement, const QVariantList& values)
{
    // No row affected is no failure: an operator deleted the device while the pass ran.
    statement.execute(values,
        QStringLiteral("Writing the outcome of %1")
            .arg(Counted(qint64(FRows.size()), QStringLiteral("device"))));
}

void PingWriter::writeEach()
{
    for (const Row& row : std::as_const(FRows)) {
        QVariantList values {row.pingedAt, row.nextPing};
        if (row.lastPing)
            values.append(*row.lastPing);
        values.append(row.key);
        exec(row.lastPing ? FAnswered : FTried, values);
    }
}

QList<PingWriter::Row> PingWriter::mergedRows() const
{
    // A device tried twice in one batch ends as the statements one after another would leave
    // it: the last times, and the last answer of any of its attempts.
    QList<Row> rows;
    QHash<qint64, qsizetype> index;
    for (const Row& row : std::as_const(FRows)) {
        const auto found = index.constFind(row.key);
        if (found == index.cend()) {
            index.insert(row.key, rows.size());
            rows.append(row);
            continue;
        }
        Row& merged = rows[*found];
        merged = {row.key, row.pingedAt, row.nextPing, row.lastPing ? row.lastPing : merged.lastPing};
    }
    return rows;
}

void PingWriter::writeArrays()
{
    // Each device once, grouped by its times.
    using Times = std::tuple<double, double, std::optional<double>>;
    std::map<Times, QList<qint64>> shared;
    for (const Row& row : mergedRows())
        shared[{row.pingedAt, row.nextPing, row.lastPing}].append(row.key);
    QList<Row> scattered;
    for (const auto& [times, keys] : shared) {
        const auto& [pingedAt, nextPing, lastPing] = times;
        if (keys.size() < LeastSharedRows) {
            for (qint64 key : keys)
                scattered.append({key, pingedAt, nextPing, lastPing});
            continue;
        }
        PreparedStatement& statement = lastPing ? FAnsweredKeys : FTriedKeys;
        for (qsizetype from = 0; from < keys.size(); from += ArrayRows) {
            QStringList list;
            for (qint64 key : keys.mid(from, ArrayRows))
                list << QString::number(key);
            QVariantList values {pingedAt, nextPing};
            if (lastPing)
                values.append(*lastPing);
            values.append(PgArrays::Literal(list));
            exec(statement, values);
        }
    }

    for (qsizetype from = 0; from < scattered.size(); from += ArrayRows) {
        QStringList keys, pingedAt, nextPing, lastPing;
        for (const Row& row : scattered.mid(from, ArrayRows)) {
            keys << QString::number(row.key);
            pingedAt << PgArrays::Number(row.pingedAt);
            nextPing << PgArrays::Number(row.nextPing);
            lastPing << (row.lastPing ? PgArrays::Number(*row.lastPing) : QStringLiteral("NULL"));
        }
        exec(FArrays,
            {PgArrays::Literal(keys), PgArrays::Literal(pingedAt), PgArrays::Literal(nextPing),
                PgArrays::Literal(lastPing)});
    }
}
