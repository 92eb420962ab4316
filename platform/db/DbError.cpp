#include "platform/db/DbError.h"

#include <QSqlError>

DbError::DbError(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

QString DbError::message() const
{
    return QString::fromUtf8(what());
}

QString SqlErrorText(const QSqlError& error)
{
    const QString database = error.databaseText().trimmed();
    const QString driver = error.driverText().trimmed();
    if (database.isEmpty())
        return driver.isEmpty() ? QStringLiteral("unknown error") : driver;
    if (driver.isEmpty() || database.contains(driver))
        return database;
    return driver + QLatin1String(": ") + database;
}
