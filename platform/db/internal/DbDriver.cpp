/*
 * Wraps Qt SQL calls for a DbConnection: run and prepare check that the connection is open, count
 * round trips, and turn driver failures into a DbError naming the connection, the driver's words
 * and the statement. rows() wraps a finished query in DbRows, and errorText() merges the database
 * and driver messages into one.
 */
#include "platform/db/internal/DbDriver.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbRoundTrips.h"
#include "platform/db/DbRows.h"
#include "platform/db/internal/DriverQuery.h"

#include <QSqlError>

#include <memory>

namespace
{

DbError statementFailed(const DbConnection& connection, const QSqlQuery& query, const QString& sql)
{
    return DbError(QStringLiteral("A statement failed on %1: %2\nStatement: %3")
                       .arg(connection.describe(), DbDriver::errorText(query.lastError()), sql));
}

} // namespace

QSqlDatabase DbDriver::database(const DbConnection& connection)
{
    // The false asks Qt only to look up the existing connection by name, without opening it.
    return QSqlDatabase::database(connection.connectionName(), false);
}

QSqlQuery DbDriver::run(
    DbConnection& connection, const QString& sql, const QVariantList& values, bool forwardOnly)
{
    connection.requireOpen();
    QSqlQuery query(database(connection));
    query.setForwardOnly(forwardOnly);
    bool ok = false;
    // A statement with values is prepared first: two trips.
    DbRoundTrips::add(values.isEmpty() ? 1 : 2);
    if (values.isEmpty()) {
        ok = query.exec(sql);
    } else {
        ok = query.prepare(sql);
        if (ok) {
            for (const QVariant& value : values)
                query.addBindValue(value);
            ok = query.exec();
        }
    }
    if (!ok)
        throw statementFailed(connection, query, sql);
    return query;
}

QSqlQuery DbDriver::prepare(DbConnection& connection, const QString& sql)
{
    connection.requireOpen();
    QSqlQuery query(database(connection));
    DbRoundTrips::add();
    if (!query.prepare(sql))
        throw statementFailed(connection, query, sql);
    return query;
}

DbRows DbDriver::rows(QSqlQuery query)
{
    return DbRows(std::make_unique<DriverQuery>(DriverQuery {std::move(query)}));
}

QString DbDriver::errorText(const QSqlError& error)
{
    const QString database = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    // Example: database text "no such table: t" with driver text "Unable to execute statement"
    // gives "Unable to execute statement: no such table: t"; when the database text already
    // contains the driver's, it alone is returned.
    if (database.isEmpty())
        return driver.isEmpty() ? QStringLiteral("unknown error") : driver;
    if (driver.isEmpty() || database.contains(driver))
        return database;
    return driver + QLatin1String(": ") + database;
}
