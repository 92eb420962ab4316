#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantList>

class DbConnection;
class DbRows;
class QSqlError;

// What the database layer alone does with the Qt SQL driver behind a DbConnection: its sources
// include this header, nothing outside platform/db does.
class DbDriver
{
public:
    DbDriver() = delete;

    // The driver's connection (invalid while none was opened).
    static QSqlDatabase database(const DbConnection& connection);
    // Runs one statement with positional `?` values and returns the driver's active query;
    // throws DbError when the connection is closed or the statement fails.
    static QSqlQuery run(DbConnection& connection, const QString& sql, const QVariantList& values = {},
        bool forwardOnly = true);
    // A statement prepared for running many times with values bound to it; throws DbError when
    // the connection is closed or the statement is refused.
    static QSqlQuery prepare(DbConnection& connection, const QString& sql);
    // The rows of a query that ran, handed out as the layer's own result type.
    static DbRows rows(QSqlQuery query);
    // What a driver said of a failure, for a message: the database's words and the driver's, once.
    static QString errorText(const QSqlError& error);
};
