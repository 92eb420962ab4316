#pragma once

#include "platform/db/DbEngine.h"
#include "platform/db/DbRows.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <functional>

// A database connection named by an OLE DB style connection string (see ConnectionString):
// Provider=SQLite (Data Source = file, relative to the base folder), Provider=PostgreSQL
// (Data Source or Server, Port, Initial Catalog or Database, User ID, Password) or
// Provider=MSDASQL / ODBC (the rest of the string goes to unixODBC). Each object owns its own Qt
// SQL connection name. Failures throw DbError.
class DbConnection : public QObject
{
    Q_OBJECT
public:
    explicit DbConnection(QObject* parent = nullptr);
    ~DbConnection() override;

    // A new string takes effect at the next open; an open connection is closed first.
    void setConnectionString(const QString& text);
    QString connectionString() const { return FConnectionString; }
    // Folder against which a relative SQLite Data Source is taken (the settings file's folder);
    // empty means the working directory.
    void setBaseFolder(const QString& folder);
    QString baseFolder() const { return FBaseFolder; }

    // Opens with the credentials of the string. Does nothing when already open.
    void open();
    // Opens with these credentials: each non-empty one replaces the string's. Does nothing when
    // already open.
    void open(const QString& user, const QString& password);
    // Like open(), but an SQLite file that does not exist yet is created.
    void openForCreate();
    // Like open(), for reading only: an SQLite file is opened read-only and its journal mode is
    // left alone, so a user who may only read the file and its folder can read it. Where SQLite
    // cannot make the WAL index (no writer has it open and the folder is not writable), a
    // consistent copy of the file is read into memory instead.
    void openReadOnly();
    // Harmless when closed.
    void close();
    bool isOpen() const;
    // Whether the open connection still reaches its database: one trivial statement, nothing
    // thrown. False when closed, or when the database dropped the connection (a restart).
    bool answers();
    // Whether a connection opened here and not closed since no longer reaches its database: the
    // driver gave it up on a failed statement (PostgreSQL's then reports itself closed), or one
    // trivial statement fails. False for a connection that was closed or never opened.
    bool lost();
    // Whether the database has the table, asked of the table itself so that the engine's own
    // name lookup (case folding, search path) decides.
    bool hasTable(const QString& table);
    // Whether the database's catalog lists the table, also when this user may not read it; where
    // the engine's catalog is unknown (ODBC to another engine), whether it can be read. table is an
    // unquoted name, matched as the engine matches one.
    bool listsTable(const QString& table);
    // The user the database knows this connection as, for messages ("" where it cannot tell).
    QString userName();

    // The engine the Provider names; throws DbError for an unknown provider.
    DbEngine engine() const;
    // The SQL dialect to write: SQLite or PostgreSQL. Through ODBC it is the engine behind the
    // driver as far as the driver names it (PostgreSQL), else SQLite's; known once open.
    DbEngine dialect() const;
    // The absolute path of the SQLite file the string names ("" for other engines).
    QString sqliteFile() const;

    // Runs one statement with positional `?` values; returns the rows affected (-1 unknown).
    int execute(const QString& sql, const QVariantList& values = {});
    // Runs one statement and returns its rows to read forward.
    DbRows run(const QString& sql, const QVariantList& values = {});

    // Runs work inside one transaction where the engine has them, so that a failure half-way
    // leaves the database as it was: rolled back on any exception (rethrown), committed
    // otherwise; a failed commit throws DbError naming `what`. Called again inside work, it joins
    // the transaction already running: the outermost call commits or rolls back. (Asking the
    // engine is no help: PostgreSQL answers a second BEGIN with a mere warning.)
    // A begin the engine refuses throws DbError.
    void inTransaction(const std::function<void()>& work, const QString& what);
    // Runs the statements one after another in one transaction (a schema: all tables or none).
    void executeAll(const QStringList& statements, const QString& what);
    // Like inTransaction, but on SQLite the transaction holds the write lock from its begin, so
    // that work which reads rows and then changes them is never overtaken by another writer in
    // between (a deferred begin would find out at its first write, with an error and no wait).
    void inWriteTransaction(const std::function<void()>& work, const QString& what);
    // Whether work of inTransaction runs inside a transaction now (not on an engine without them).
    bool transactionRunning() const { return FInTransaction; }

    QString connectionName() const { return FName; }
    // What the connection points at, fit for messages: never a password.
    QString describe() const;

signals:
    void opened();
    // Before an open connection closes, and before a new one replaces one that broke: the last
    // moment to free what lives on it (prepared statements, result sets).
    void aboutToClose();
    void closed();

private:
    // The layer's driver access reaches the driver's connection by this object's name, and asks
    // it to be open first.
    friend class DbDriver;

    enum class OpenMode { Write, Create, ReadOnly };
    void openWith(const QString& user, const QString& password, OpenMode mode);
    // Each opens the driver's connection just added under this object's name; throws DbError.
    void openSQLite(OpenMode mode);
    void openPostgreSQL(const QString& user, const QString& password);
    void openOdbc(const QString& user, const QString& password);
    void requireOpen() const;

    QString FName;
    QString FConnectionString;
    QString FBaseFolder;
    DbEngine FDialect = DbEngine::SQLite;
    // Opened here and not closed since: the driver's own state may say closed after a failure.
    bool FOpened = false;
    // Whether inTransaction's own transaction is running.
    bool FInTransaction = false;
};
