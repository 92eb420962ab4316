#pragma once

#include <QString>
#include <QStringList>
#include <QVariantList>

#include <memory>

class DbConnection;
class PreparedStatement;

// Inserts many rows of the same columns into one table, many rows to a statement and the
// statement prepared once: a hundred thousand rows take seconds, not minutes. On PostgreSQL a
// statement takes one array per column, which costs far less to bind and to parse than one value
// per field; elsewhere it lists the rows' values. Run it inside the caller's inTransaction, so
// that the rows are written all or not at all. Failures throw DbError.
class BulkInsert
{
public:
    // what names the work in messages ("Adding devices").
    BulkInsert(DbConnection& connection, QString table, QStringList columns, QString what);
    ~BulkInsert();
    BulkInsert(const BulkInsert&) = delete;
    BulkInsert& operator=(const BulkInsert&) = delete;

    // row: one value per column, in their order. Written once enough rows have come.
    void add(const QVariantList& row);
    // Writes the rows still waiting.
    void finish();

private:
    int rowsPerStatement() const;
    QString valuesStatement(int rows) const;
    QString arrayStatement();
    void write();

    DbConnection& FConnection;
    QString FTable;
    QStringList FColumns;
    QString FWhat;
    bool FArrays;
    QList<QVariantList> FPending;
    std::unique_ptr<PreparedStatement> FFull;
};
