#pragma once

#include "platform/db/BatchTable.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QVariantList>

#include <map>
#include <memory>
#include <utility>

class DbConnection;
class PreparedStatement;

// Writes many rows into one table with few statements: the one place that turns rows into SQL for
// a batch. PostgreSQL takes a statement's rows as one array per column, which costs far less to
// bind and to parse than a value per field; SQLite takes rows listed one after another in one
// statement; through ODBC the driver's own binding decides what an array or a long list is, so
// there each row is a statement. Statements are prepared once per connection and shape. Rows wait
// until write(); a key that comes twice starts a new statement, so a batch ends as the rows one
// after another would leave it. Failures throw DbError naming what.
class BatchWriter
{
public:
    // Rows of one statement: at most MostRows (a statement of arrays stays within a few hundred
    // kilobytes, and a pass's batch is mostly one statement), and where each value is a parameter
    // of its own (SQLite) at most MostParameters values: the driver finds each parameter by its
    // name among all of the statement's, so binding costs grow with the square of their count.
    // On PostgreSQL a column is one parameter whatever the rows.
    static constexpr int MostRows = 5000;
    static constexpr int MostParameters = 256;

    // what names the work in messages ("Adding devices").
    BatchWriter(DbConnection& connection, BatchTable table, QString what);
    ~BatchWriter();
    BatchWriter(const BatchWriter&) = delete;
    BatchWriter& operator=(const BatchWriter&) = delete;

    // row: the keys, then the columns, in the description's order.
    void add(const QVariantList& row);
    // Update only: the same columns for many rows, written as one statement on a list of keys.
    // row: every key but the last, then the columns; lastKeys: the last key's values.
    void addSame(const QVariantList& row, const QVariantList& lastKeys);
    qsizetype pending() const { return FRows.size() + FSame.size(); }
    // Rows of a full statement of this table.
    int rowsPerStatement() const;
    // Writes what waits, all or nothing: in the caller's transaction, or one of its own where it
    // takes more than one statement.
    void write();
    // Forgets what waits.
    void discard();
    // The rows that wait (those of add()), taken out to be written elsewhere.
    BatchRows takeRows() { return {FTable, std::exchange(FRows, {})}; }
    // Writes what waits in the writers (on the same connection) all or nothing; on PostgreSQL in
    // one statement where each writer needs one statement.
    static void writeTogether(const QList<BatchWriter*>& writers, const QString& what);

private:
    struct Statement {
        QString sql;
        QVariantList values;
        // Whether it is prepared once for good (a shape that comes again).
        bool keep = true;
    };
    struct Same {
        QVariantList row;
        QVariantList lastKeys;
    };
    enum class Form { Arrays, Rows, RowEach };
    Form form() const;
    qsizetype width() const;
    QList<Statement> statements();
    QList<QList<QVariantList>> chunks() const;
    // Keys of one statement on a list of keys.
    int sameKeys() const;
    Statement rowsStatement(const QList<QVariantList>& rows);
    Statement sameStatement(const Same& same, const QVariantList& keys);
    // "cast(? as <type>[])" for the columns, types as the table declares them (asked once).
    QString arrayParameter(const QString& column);
    void run(const Statement& statement);
    static void runAll(DbConnection& connection, const QList<std::pair<BatchWriter*, Statement>>& statements,
        const QString& what);

    DbConnection& FConnection;
    BatchTable FTable;
    QString FWhat;
    QList<QVariantList> FRows;
    QList<Same> FSame;
    QMap<QString, QString> FTypes;
    std::map<QString, std::unique_ptr<PreparedStatement>> FPrepared;
};
