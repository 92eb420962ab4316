#pragma once

#include <QString>

class QSqlError;

#include <stdexcept>

// A failure of the database layer. The message says what failed and where, and never carries a
// password.
class DbError : public std::runtime_error
{
public:
    explicit DbError(const QString& message);

    QString message() const;
};

// What a driver said of a failure, for a message: the database's words and the driver's, once.
QString SqlErrorText(const QSqlError& error);
