#pragma once

#include <QMetaObject>
#include <QString>
#include <QVariantList>

#include <memory>

class DbConnection;
struct DriverQuery;

// One statement of a writer, prepared on its connection at the first run and run again and again
// with new values. What the driver holds for it is let go before the connection closes (or is
// replaced), and prepared afresh at the next run. The connection must outlive the statement.
class PreparedStatement
{
public:
    PreparedStatement(DbConnection& connection, QString sql);
    ~PreparedStatement();
    PreparedStatement(const PreparedStatement&) = delete;
    PreparedStatement& operator=(const PreparedStatement&) = delete;

    // Binds values to the statement's `?` in order and runs it; answers the rows affected (-1
    // unknown). A refused run throws DbError: "<what> failed on <connection>: <reason>".
    int execute(const QVariantList& values, const QString& what);

private:
    DriverQuery& prepared();

    DbConnection& FConnection;
    QString FSql;
    QMetaObject::Connection FClosing;
    std::unique_ptr<DriverQuery> FQuery;
};
