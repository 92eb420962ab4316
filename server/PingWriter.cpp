#include "server/PingWriter.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"

#include <QSqlError>

namespace
{

const QString TriedUpdate
    = QStringLiteral("update AssetList set PingedAt = ?, NextPing = ? where AutoInc = ?");
const QString AnsweredUpdate
    = QStringLiteral("update AssetList set PingedAt = ?, NextPing = ?, LastPing = ? where AutoInc = ?");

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
}

QSqlQuery& PingWriter::prepared(bool withLastPing)
{
    std::optional<QSqlQuery>& slot = withLastPing ? FAnswered : FTried;
    if (!slot) {
        if (!FConnection.isOpen())
            throw DbError(QStringLiteral("The connection to %1 is not open").arg(FConnection.describe()));
        QSqlQuery query(FConnection.database());
        const QString& sql = withLastPing ? AnsweredUpdate : TriedUpdate;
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

QSqlQuery& PingWriter::bound(const Row& row)
{
    QSqlQuery& query = prepared(row.lastPing.has_value());
    int at = 0;
    query.bindValue(at++, row.pingedAt);
    query.bindValue(at++, row.nextPing);
    if (row.lastPing)
        query.bindValue(at++, *row.lastPing);
    query.bindValue(at, row.key);
    return query;
}
