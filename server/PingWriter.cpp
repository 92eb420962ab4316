#include "server/PingWriter.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"

#include <QSqlError>

#include <type_traits>

namespace
{

const QString TriedUpdate
    = QStringLiteral("update AssetList set PingedAt = ?, NextPing = ? where AutoInc = ?");
const QString AnsweredUpdate
    = QStringLiteral("update AssetList set PingedAt = ?, NextPing = ?, LastPing = ? where AutoInc = ?");

// On a database server every statement is a round trip: there the whole batch goes as one
// statement, its columns passed as arrays. An unanswered device keeps its LastPing.
const QString BatchUpdate = QStringLiteral(
    "update AssetList as a set PingedAt = v.PingedAt, NextPing = v.NextPing, "
    "LastPing = coalesce(v.LastPing, a.LastPing) "
    "from unnest(cast(? as bigint[]), cast(? as double precision[]), cast(? as double precision[]), "
    "cast(? as double precision[])) as v(AutoInc, PingedAt, NextPing, LastPing) "
    "where a.AutoInc = v.AutoInc");

// A PostgreSQL array literal of the values; null where there is none.
template <typename Value> QString arrayLiteral(const QList<Value>& values)
{
    QString text;
    text.reserve(values.size() * 20 + 2);
    text += u'{';
    for (qsizetype i = 0; i < values.size(); ++i) {
        if (i > 0)
            text += u',';
        if constexpr (std::is_same_v<Value, std::optional<double>>)
            text += values[i] ? QString::number(*values[i], 'g', 17) : QStringLiteral("NULL");
        else if constexpr (std::is_same_v<Value, double>)
            text += QString::number(values[i], 'g', 17);
        else
            text += QString::number(values[i]);
    }
    text += u'}';
    return text;
}

QString errorText(const QSqlError& error)
{
    const QString database = error.databaseText().trimmed();
    return database.isEmpty() ? error.driverText().trimmed() : database;
}

} // namespace

PingWriter::PingWriter(DbConnection& connection)
    : FConnection(connection)
{
    // Statements prepared on a connection die with it. A connection that broke may not say it
    // closed; a new one replaces the old driver when it opens.
    FClosed = QObject::connect(&FConnection, &DbConnection::closed, &FConnection, [this] { reset(); });
    FOpened = QObject::connect(&FConnection, &DbConnection::opened, &FConnection, [this] { reset(); });
}

PingWriter::~PingWriter()
{
    QObject::disconnect(FClosed);
    QObject::disconnect(FOpened);
}

void PingWriter::reset()
{
    FTried.reset();
    FAnswered.reset();
    FBatch.reset();
}

QSqlQuery& PingWriter::prepared(std::optional<QSqlQuery>& slot, const QString& sql)
{
    if (!slot) {
        if (!FConnection.isOpen())
            throw DbError(QStringLiteral("The connection to %1 is not open").arg(FConnection.describe()));
        QSqlQuery query(FConnection.database());
        if (!query.prepare(sql))
            throw DbError(QStringLiteral("A statement failed on %1: %2\nStatement: %3")
                              .arg(FConnection.describe(), errorText(query.lastError()), sql));
        slot = std::move(query);
    }
    return *slot;
}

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

void PingWriter::flush()
{
    if (FRows.isEmpty())
        return;
    if (!FConnection.isOpen())
        throw DbError(QStringLiteral("The connection to %1 is not open").arg(FConnection.describe()));
    if (FConnection.engine() == DbEngine::PostgreSQL) {
        writeInOneStatement();
        FRows.clear();
        return;
    }
    QSqlDatabase database = FConnection.database();
    if (!database.transaction())
        throw DbError(QStringLiteral("Cannot begin a transaction on %1: %2")
                          .arg(FConnection.describe(), errorText(database.lastError())));
    try {
        for (const Row& row : std::as_const(FRows)) {
            // No row affected is no failure: an operator deleted the device while the pass ran.
            QSqlQuery& query = bound(row);
            if (!query.exec())
                throw DbError(QStringLiteral("Writing the outcome of %1 device(s) failed on %2: %3")
                                  .arg(FRows.size())
                                  .arg(FConnection.describe(), errorText(query.lastError())));
        }
        if (!database.commit())
            throw DbError(QStringLiteral("Committing %1 device(s) failed on %2: %3")
                              .arg(FRows.size())
                              .arg(FConnection.describe(), errorText(database.lastError())));
    } catch (...) {
        database.rollback();
        throw;
    }
    FRows.clear();
}

void PingWriter::writeInOneStatement()
{
    QList<qint64> keys;
    QList<double> pingedAt;
    QList<double> nextPing;
    QList<std::optional<double>> lastPing;
    for (const Row& row : std::as_const(FRows)) {
        keys.append(row.key);
        pingedAt.append(row.pingedAt);
        nextPing.append(row.nextPing);
        lastPing.append(row.lastPing);
    }
    QSqlQuery& query = prepared(FBatch, BatchUpdate);
    query.bindValue(0, arrayLiteral(keys));
    query.bindValue(1, arrayLiteral(pingedAt));
    query.bindValue(2, arrayLiteral(nextPing));
    query.bindValue(3, arrayLiteral(lastPing));
    // One statement is one transaction: all of the batch or nothing.
    if (!query.exec())
        throw DbError(QStringLiteral("Writing the outcome of %1 device(s) failed on %2: %3")
                          .arg(FRows.size())
                          .arg(FConnection.describe(), errorText(query.lastError())));
}

QSqlQuery& PingWriter::bound(const Row& row)
{
    QSqlQuery& query = row.lastPing ? prepared(FAnswered, AnsweredUpdate) : prepared(FTried, TriedUpdate);
    int at = 0;
    query.bindValue(at++, row.pingedAt);
    query.bindValue(at++, row.nextPing);
    if (row.lastPing)
        query.bindValue(at++, *row.lastPing);
    query.bindValue(at, row.key);
    return query;
}
