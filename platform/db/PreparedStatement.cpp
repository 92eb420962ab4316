#include "platform/db/PreparedStatement.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"

#include <QSqlError>
#include <QSqlQuery>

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

QSqlQuery& PreparedStatement::query()
{
    if (!FQuery)
        FQuery = std::make_unique<QSqlQuery>(FConnection.prepare(FSql));
    return *FQuery;
}

int PreparedStatement::execute(const QVariantList& values, const QString& what)
{
    QSqlQuery& statement = query();
    for (int at = 0; at < values.size(); ++at)
        statement.bindValue(at, values.at(at));
    if (!statement.exec())
        throw DbError(QStringLiteral("%1 failed on %2: %3")
                          .arg(what, FConnection.describe(), SqlErrorText(statement.lastError())));
    return statement.numRowsAffected();
}
