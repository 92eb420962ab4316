#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class DbConnection;
class PreparedStatement;

// Updates the same columns of many rows of one table, each row by its key: on PostgreSQL a few
// thousand rows a statement through one array per column, elsewhere one prepared statement run
// for each row. Run it inside the caller's inTransaction, so that the rows are written all or not
// at all. Failures throw DbError.
class BulkUpdate
{
public:
    // what names the work in messages ("Updating devices").
    BulkUpdate(DbConnection& connection, QString table, QString keyColumn, QStringList columns, QString what);
    ~BulkUpdate();
    BulkUpdate(const BulkUpdate&) = delete;
    BulkUpdate& operator=(const BulkUpdate&) = delete;

    // row: one value per column, in their order, then the key.
    void add(const QVariantList& row);
    // Writes the rows still waiting.
    void finish();

private:
    QString rowStatement() const;
    QString arrayStatement();

    DbConnection& FConnection;
    QString FTable;
    QString FKeyColumn;
    QStringList FColumns;
    QString FWhat;
    bool FArrays;
    QList<QVariantList> FPending;
    std::unique_ptr<PreparedStatement> FStatement;
};
