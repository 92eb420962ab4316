/*
 * Prepares one SQL statement on its connection at first use and reruns it with newly bound values.
 * The constructor drops the driver query when the connection signals aboutToClose, and prepared()
 * rebuilds it at the next execute(), which binds by position and counts one round trip.
 */
#include "platform/db/PreparedStatement.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbRoundTrips.h"
#include "platform/db/internal/DbDriver.h"
#include "platform/db/internal/DriverQuery.h"

#include <QSqlError>

#include <utility>

PreparedStatement::PreparedStatement(DbConnection& connection, QString sql)
    : FConnection(connection)
    , FSql(std::move(sql))
{
    // A statement prepared on a connection dies with it.
    FClosing = QObject::connect(
        &FConnection, &DbConnection::aboutToClose, &FConnection, [this] { FQuery.reset(); });
}

PreparedStatement::~PreparedStatement()
{
    QObject::disconnect(FClosing);
}

DriverQuery& PreparedStatement::prepared()
{
    // Null at first use and after aboutToClose; DbDriver::prepare throws DbError here when the
    // connection is not open.
    if (!FQuery)
        FQuery = std::make_unique<DriverQuery>(DriverQuery {DbDriver::prepare(FConnection, FSql)});
    return *FQuery;
}

int PreparedStatement::execute(const QVariantList& values, const QString& what)
{
    QSqlQuery& statement = prepared().query;
    for (int at = 0; at < values.size(); ++at)
        statement.bindValue(at, values.at(at));
    DbRoundTrips::add();
    if (!statement.exec())
        throw DbError(QStringLiteral("%1 failed on %2: %3")
                          .arg(what, FConnection.describe(), DbDriver::errorText(statement.lastError())));
    return statement.numRowsAffected();
}
