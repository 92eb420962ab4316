/*
 * Turns a connection string into an open Qt SQL connection registered under a name of its own, and
 * runs statements and transactions on it. openWith reads the Provider through engine(), checks
 * that the Qt driver is installed and replaces any earlier Qt connection of that name. It then
 * hands off to openSQLite, openPostgreSQL or openOdbc, which read their keys from the string and
 * throw DbError on failure; only after that is FOpened set and opened emitted. inTransaction and
 * inWriteTransaction share FInTransaction, so a nested call joins the outer transaction. describe
 * gives the password-free text that messages use to name the database.
 */
#include "platform/db/DbConnection.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"
#include "platform/db/DbRoundTrips.h"
#include "platform/db/SQLiteSnapshot.h"
#include "platform/db/internal/DbDriver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

#include <atomic>
#include <unistd.h>

namespace
{

// Lets a server and several clients share one SQLite file without "database is locked".
constexpr int SQLiteBusyTimeoutMs = 5000;
// Seconds, passed to the PostgreSQL driver as connect_timeout so that an unreachable server fails
// after this long.
constexpr int PostgreSQLConnectTimeoutS = 10;

// Keys this layer reads itself; odbcPart strips all three, so only the rest of the string reaches
// the ODBC driver.
const QLatin1String ProviderKey("Provider");
const QLatin1String UserKey("User ID");
const QLatin1String PasswordKey("Password");
// firstValue takes the first of these keys that is present, so "Data Source" wins when both it and
// "Server" appear.
const QStringList HostKeys {QStringLiteral("Data Source"), QStringLiteral("Server")};
const QStringList DatabaseKeys {QStringLiteral("Initial Catalog"), QStringLiteral("Database")};

// Every DbConnection needs a Qt connection name no other object uses; the counter is atomic so
// objects made on several threads still get distinct numbers.
QString nextConnectionName()
{
    static std::atomic<quint64> counter {0};
    // Pre-increment: the first name ends in 1.
    return QStringLiteral("vigilo-db-%1").arg(++counter);
}

// A password that a driver echoes back must not reach a message either. Very short ones are left
// alone: they would garble the text, and no driver we use echoes passwords anyway.
QString withoutSecret(QString text, const QString& secret)
{
    // Example: "hunter2" is replaced wherever the driver text contains it, while "abc" (3
    // characters) is left as it is.
    if (secret.size() >= 4)
        text.replace(secret, QStringLiteral("***"));
    return text;
}

// The ODBC part of the string: everything but our own keys.
ConnectionString odbcPart(const ConnectionString& cs)
{
    // A copy, so the caller's string keeps its Provider and credentials; ODBC's own UID and PWD
    // stay in the copy.
    ConnectionString rest = cs;
    rest.remove(ProviderKey);
    rest.remove(UserKey);
    rest.remove(PasswordKey);
    return rest;
}

// Builds the message text for a PostgreSQL target: Server=db1, no Port, Database=app gives
// PostgreSQL database "app" on db1:5432. The 5432 appears only in the text; openPostgreSQL sets a
// port only when the string gives one.
QString postgresWhere(const ConnectionString& cs)
{
    const QString host = cs.firstValue(HostKeys);
    const QString port = cs.value(QStringLiteral("Port"));
    const QString database = cs.firstValue(DatabaseKeys);
    const QString server = host.isEmpty()
        ? QStringLiteral("the local socket")
        : host + QLatin1Char(':') + (port.isEmpty() ? QStringLiteral("5432") : port);
    return QStringLiteral("PostgreSQL database \"%1\" on %2").arg(database, server);
}

// Opens and reads the file once; answers SQLite's reason when that failed (db then closed).
QString openSQLiteFile(QSqlDatabase& db, const QString& file, bool readOnly)
{
    // The busy time-out always applies; the read-only flag is added only when the caller asks for
    // it.
    db.setDatabaseName(file);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(SQLiteBusyTimeoutMs);
    if (readOnly)
        options += QLatin1String(";QSQLITE_OPEN_READONLY");
    db.setConnectOptions(options);
    // An open that fails leaves nothing to probe, so the driver's reason is returned at once.
    if (!db.open())
        return DbDriver::errorText(db.lastError());
    // SQLite opens any file; the first read tells whether it is a database.
    QSqlQuery probe(db);
    if (probe.exec(QStringLiteral("select count(*) from sqlite_master")))
        return {};
    const QString reason = DbDriver::errorText(probe.lastError());
    // Drops the probe's statement before the close, so no result is still held on the connection
    // being closed.
    probe = QSqlQuery();
    db.close();
    return reason;
}

} // namespace

// The name is fixed for the object's lifetime; each open registers a new Qt connection under this
// same name.
DbConnection::DbConnection(QObject* parent)
    : QObject(parent)
    , FName(nextConnectionName())
{
}

// Signals are blocked so that a connection being destroyed emits neither aboutToClose nor closed.
DbConnection::~DbConnection()
{
    // Queries on this connection learn of the end through QPointer; no signal from here.
    blockSignals(true);
    close();
    // close() has already let its own QSqlDatabase handle go out of scope, so no handle of this
    // object is still held when the name is removed.
    if (QSqlDatabase::contains(FName))
        QSqlDatabase::removeDatabase(FName);
}

void DbConnection::setConnectionString(const QString& text)
{
    // Setting the same text keeps an open connection open.
    if (text == FConnectionString)
        return;
    // Closing first means the next open reads the new string, and the objects on the old
    // connection get aboutToClose.
    close();
    FConnectionString = text;
}

void DbConnection::setBaseFolder(const QString& folder)
{
    FBaseFolder = folder;
}

void DbConnection::open()
{
    // Empty user and password mean the string's own User ID and Password are used.
    openWith(QString(), QString(), OpenMode::Write);
}

void DbConnection::open(const QString& user, const QString& password)
{
    openWith(user, password, OpenMode::Write);
}

void DbConnection::openForCreate()
{
    // Create lets openSQLite accept a file that does not exist yet; on other engines it behaves
    // like Write.
    openWith(QString(), QString(), OpenMode::Create);
}

void DbConnection::openReadOnly()
{
    openWith(QString(), QString(), OpenMode::ReadOnly);
}

void DbConnection::close()
{
    // database(FName, false) fetches the handle without trying to open it.
    bool wasOpen = false;
    if (QSqlDatabase::contains(FName)) {
        QSqlDatabase db = QSqlDatabase::database(FName, false);
        // FOpened also counts, so a connection the driver gave up after a failure (and now reports
        // closed) still gets aboutToClose and closed.
        wasOpen = db.isOpen() || FOpened;
        if (wasOpen)
            emit aboutToClose();
        db.close();
    }
    FOpened = false;
    // Signals only when something was open, so calling close on a closed connection is silent.
    if (wasOpen)
        emit closed();
}

bool DbConnection::isOpen() const
{
    // A name that was never registered counts as closed; the false argument keeps this check from
    // opening anything.
    return QSqlDatabase::contains(FName) && QSqlDatabase::database(FName, false).isOpen();
}

DbEngine DbConnection::engine() const
{
    // Parsed afresh on each call, so this throws DbError whenever the current string has no
    // Provider or an unknown one.
    return dbEngineFromProvider(ConnectionString(FConnectionString).value(ProviderKey));
}

DbEngine DbConnection::dialect() const
{
    const DbEngine own = engine();
    // FDialect is set by openWith; before the first open an ODBC connection reports the member's
    // initial SQLite.
    return own == DbEngine::ODBC ? FDialect : own;
}

QString DbConnection::sqliteFile() const
{
    const ConnectionString cs(FConnectionString);
    // engine() may throw DbError for an unknown Provider; a known non-SQLite engine gives "".
    if (engine() != DbEngine::SQLite)
        return {};
    const QString source = cs.value(QStringLiteral("Data Source"));
    if (source.isEmpty())
        return {};
    // Example: base folder /srv/app and Data Source=data/../x.db give /srv/app/x.db; an absolute
    // Data Source is kept as it is.
    const QDir base(FBaseFolder.isEmpty() ? QDir::currentPath() : FBaseFolder);
    return QDir::cleanPath(base.absoluteFilePath(source));
}

QString DbConnection::describe() const
{
    const ConnectionString cs(FConnectionString);
    // engine() and sqliteFile() throw for an unknown Provider; the catch lets describe still
    // return text, using the fallback below.
    try {
        switch (engine()) {
        case DbEngine::SQLite:
            return QStringLiteral("SQLite database \"%1\"").arg(sqliteFile());
        case DbEngine::PostgreSQL:
            return postgresWhere(cs);
        case DbEngine::ODBC:
            // odbcPart drops Password and redacted hides PWD, so neither password appears in the
            // description.
            return QStringLiteral("ODBC data source \"%1\"").arg(odbcPart(cs).redacted());
        }
    } catch (const DbError&) {
    }
    // Reached for an unknown Provider: the whole string, with its secrets replaced by ***.
    return QStringLiteral("connection \"%1\"").arg(cs.redacted());
}

void DbConnection::executeAll(const QStringList& statements, const QString& what)
{
    // Any statement that throws rolls back the ones before it, where the engine has transactions.
    inTransaction(
        [&] {
            for (const QString& statement : statements)
                execute(statement);
        },
        what);
}

void DbConnection::inTransaction(const std::function<void()>& work, const QString& what)
{
    // Nested call: the work joins the running transaction and the outermost call commits or rolls
    // back.
    if (FInTransaction) {
        work();
        return;
    }
    requireOpen();
    QSqlDatabase db = DbDriver::database(*this);
    // A driver without transactions runs the work bare, and FInTransaction stays false so
    // transactionRunning() reports it.
    const bool own = db.driver() && db.driver()->hasFeature(QSqlDriver::Transactions);
    if (own)
        DbRoundTrips::add();
    // A begin that fails would leave the work without its all-or-nothing promise.
    if (own && !db.transaction())
        throw DbError(QStringLiteral("Cannot begin a transaction for %1 on %2: %3")
                          .arg(what, describe(), DbDriver::errorText(db.lastError())));
    // Set only once the begin has succeeded, so a failed begin leaves no transaction marked as
    // running.
    FInTransaction = own;
    try {
        work();
    } catch (...) {
        if (own) {
            // Cleared before the rollback so that later calls start their own transaction; the
            // original exception is rethrown whatever the rollback does.
            FInTransaction = false;
            DbRoundTrips::add();
            db.rollback();
        }
        throw;
    }
    FInTransaction = false;
    if (own)
        DbRoundTrips::add();
    if (own && !db.commit()) {
        // Read before the rollback, which would replace lastError with its own result.
        const QString error = DbDriver::errorText(db.lastError());
        // Rolled back so the connection is not left inside a transaction that failed to commit.
        db.rollback();
        throw DbError(QStringLiteral("%1 on %2 could not be committed: %3").arg(what, describe(), error));
    }
}

void DbConnection::inWriteTransaction(const std::function<void()>& work, const QString& what)
{
    // Nested calls and engines other than SQLite take the ordinary path.
    if (FInTransaction || engine() != DbEngine::SQLite) {
        inTransaction(work, what);
        return;
    }
    requireOpen();
    // The driver begins deferred transactions only: the immediate one is SQLite's own statement,
    // waited for like any other under the busy time-out.
    QSqlQuery control(DbDriver::database(*this));
    DbRoundTrips::add();
    if (!control.exec(QStringLiteral("begin immediate")))
        throw DbError(QStringLiteral("Cannot begin a transaction for %1 on %2: %3")
                          .arg(what, describe(), DbDriver::errorText(control.lastError())));
    FInTransaction = true;
    try {
        work();
    } catch (...) {
        // Cleared before the rollback, whose result is ignored; the work's exception is what the
        // caller sees.
        FInTransaction = false;
        DbRoundTrips::add();
        control.exec(QStringLiteral("rollback"));
        throw;
    }
    FInTransaction = false;
    DbRoundTrips::add();
    if (!control.exec(QStringLiteral("commit"))) {
        // Captured before the rollback overwrites the query's last error.
        const QString error = DbDriver::errorText(control.lastError());
        control.exec(QStringLiteral("rollback"));
        throw DbError(QStringLiteral("%1 on %2 could not be committed: %3").arg(what, describe(), error));
    }
}

void DbConnection::requireOpen() const
{
    if (!isOpen())
        throw DbError(QStringLiteral("The connection to %1 is not open").arg(describe()));
}

void DbConnection::openWith(const QString& user, const QString& password, OpenMode mode)
{
    // Already open: nothing happens, whatever mode or credentials are passed this time.
    if (isOpen())
        return;
    const DbEngine own = engine();
    const QString driver = dbEngineDriver(own);
    // Checked before anything is registered, so a missing plugin is reported with the package that
    // brings it.
    if (!QSqlDatabase::isDriverAvailable(driver))
        throw DbError(QStringLiteral("The Qt SQL driver %1 for %2 is not installed (Debian package %3)")
                          .arg(driver, dbEngineName(own), dbEngineDriverPackage(own)));
    // A new Qt connection each time, so that a changed provider gets its own driver. What lives
    // on the old one (it may have broken without closing) is let go first.
    if (QSqlDatabase::contains(FName)) {
        // Objects on the old connection free their statements here, before removeDatabase drops
        // it.
        emit aboutToClose();
        QSqlDatabase::removeDatabase(FName);
    }
    // Cleared so that a failing open below leaves lost() false rather than reporting a loss.
    FOpened = false;
    {
        // The handle lives only inside this block; each openX call takes its own handle by name
        // and throws DbError on failure, which skips the lines after the block.
        QSqlDatabase db = QSqlDatabase::addDatabase(driver, FName);
        switch (own) {
        case DbEngine::SQLite:
            openSQLite(mode);
            FDialect = DbEngine::SQLite;
            break;
        case DbEngine::PostgreSQL:
            openPostgreSQL(user, password);
            FDialect = DbEngine::PostgreSQL;
            break;
        case DbEngine::ODBC:
            openOdbc(user, password);
            // Only after openOdbc succeeds can the driver name its DBMS: a PostgreSQL server gives
            // the PostgreSQL dialect, and any other gives SQLite's.
            FDialect
                = db.driver()->dbmsType() == QSqlDriver::PostgreSQL ? DbEngine::PostgreSQL : DbEngine::SQLite;
            break;
        }
    }
    // Reached only when the engine-specific open did not throw; a failure leaves the name
    // registered but closed, FOpened false and opened not emitted.
    FOpened = true;
    emit opened();
}

void DbConnection::openSQLite(OpenMode mode)
{
    QSqlDatabase db = DbDriver::database(*this);
    const QString file = sqliteFile();
    // sqliteFile() gives "" when Data Source is absent or empty.
    if (file.isEmpty())
        throw DbError(QStringLiteral("The SQLite connection string names no database file (Data Source)"));
    const QFileInfo info(file);
    // Only Create accepts a missing file; SQLite then makes it when opening.
    if (mode != OpenMode::Create && !info.exists())
        throw DbError(QStringLiteral("The SQLite database file \"%1\" does not exist").arg(file));
    if (info.isDir())
        throw DbError(QStringLiteral("The SQLite database \"%1\" is a folder, not a file").arg(file));
    // A read-only connection leaves the WAL files it made behind when it closes; a user who may
    // write the file and its folder opens it as always, so the folder stays as it was.
    const bool readOnly = mode == OpenMode::ReadOnly
        && (::access(QFile::encodeName(file).constData(), W_OK) != 0
            || ::access(QFile::encodeName(info.absolutePath()).constData(), W_OK) != 0);
    QString reason = openSQLiteFile(db, file, readOnly);
    if (reason.isEmpty()) {
        // Readers and one writer at the same time; a read-only file keeps its journal mode, and a
        // reader changes nothing.
        if (mode != OpenMode::ReadOnly)
            QSqlQuery(db).exec(QStringLiteral("pragma journal_mode = wal"));
        return;
    }
    // The snapshot path is tried only after a read-only open fails, and only when
    // SQLiteSnapshot::needed says so; it loads the file's bytes into an in-memory database under
    // this same connection name.
    if (readOnly && SQLiteSnapshot::needed(file)) {
        const QByteArray bytes = SQLiteSnapshot::read(file);
        db.setDatabaseName(QStringLiteral(":memory:"));
        // Clears the busy time-out and read-only options, which belonged to the file.
        db.setConnectOptions();
        if (!db.open())
            reason = DbDriver::errorText(db.lastError());
        else if ((reason = SQLiteSnapshot::load(*this, bytes)).isEmpty())
            return;
        // A failed snapshot leaves the in-memory database closed before the throw.
        db.close();
    }
    throw DbError(QStringLiteral("Cannot open the SQLite database \"%1\": %2%3")
                      .arg(file, reason, readOnly ? SQLiteSnapshot::Hint(file) : QString()));
}

void DbConnection::openPostgreSQL(const QString& user, const QString& password)
{
    QSqlDatabase db = DbDriver::database(*this);
    const ConnectionString cs(FConnectionString);
    const QString portText = cs.value(QStringLiteral("Port"));
    if (!portText.isEmpty()) {
        bool ok = false;
        const int port = portText.toInt(&ok);
        // Example: "5433" sets port 5433; "0", "70000" or "abc" are refused. Without a Port key
        // the driver keeps its default.
        if (!ok || port <= 0 || port > 65535)
            throw DbError(QStringLiteral("The port \"%1\" of %2 is not a port number")
                              .arg(portText, postgresWhere(cs)));
        db.setPort(port);
    }
    db.setHostName(cs.firstValue(HostKeys));
    db.setDatabaseName(cs.firstValue(DatabaseKeys));
    // A non-empty argument wins over the string's User ID or Password.
    const QString userName = user.isEmpty() ? cs.value(UserKey) : user;
    const QString secret = password.isEmpty() ? cs.value(PasswordKey) : password;
    db.setUserName(userName);
    db.setPassword(secret);
    db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(PostgreSQLConnectTimeoutS));
    if (!db.open()) {
        // The user name goes into the message; the password used is scrubbed from the driver's
        // text.
        const QString as = userName.isEmpty() ? QString() : QStringLiteral(" as user \"%1\"").arg(userName);
        throw DbError(
            QStringLiteral("Cannot connect to %1%2: %3")
                .arg(postgresWhere(cs), as, withoutSecret(DbDriver::errorText(db.lastError()), secret)));
    }
}

void DbConnection::openOdbc(const QString& user, const QString& password)
{
    QSqlDatabase db = DbDriver::database(*this);
    const ConnectionString cs(FConnectionString);
    ConnectionString rest = odbcPart(cs);
    // Empty when the string holds only Provider, User ID and Password.
    if (rest.isEmpty())
        throw DbError(
            QStringLiteral("The ODBC connection string names no data source (DSN=... or Driver={...};...)"));
    // Credentials passed in replace the ones in the ODBC part.
    if (!user.isEmpty())
        rest.remove(QStringLiteral("UID"));
    if (!password.isEmpty())
        rest.remove(QStringLiteral("PWD"));
    // The remaining keys, joined back into one string, are what the ODBC driver receives.
    db.setDatabaseName(rest.toString());
    const QString secret = password.isEmpty() ? cs.value(PasswordKey) : password;
    db.setUserName(user.isEmpty() ? cs.value(UserKey) : user);
    db.setPassword(secret);
    if (!db.open()) {
        QString reason = withoutSecret(DbDriver::errorText(db.lastError()), secret);
        // Also scrubs a PWD still in the ODBC part, when no password was passed.
        reason = withoutSecret(reason, rest.value(QStringLiteral("PWD")));
        throw DbError(
            QStringLiteral("Cannot open the ODBC data source \"%1\": %2").arg(rest.redacted(), reason));
    }
}

bool DbConnection::answers()
{
    // Returns false instead of throwing, both when closed and when the statement fails.
    if (!isOpen())
        return false;
    QSqlQuery query(DbDriver::database(*this));
    return query.exec(QStringLiteral("select 1"));
}

bool DbConnection::lost()
{
    // Example: after a failed statement the PostgreSQL driver reports itself closed while FOpened
    // stays true; answers() is then false, so lost() is true.
    return FOpened && !answers();
}

bool DbConnection::hasTable(const QString& table)
{
    try {
        // where 1 = 0 returns no rows but still fails when the name does not resolve or cannot be
        // read; the name is inserted as it is given.
        run(QStringLiteral("select * from %1 where 1 = 0").arg(table));
        return true;
    } catch (const DbError&) {
        return false;
    }
}

bool DbConnection::listsTable(const QString& table)
{
    QString sql;
    // Decided by the engine, not the dialect: ODBC to SQLite goes to the else branches.
    if (engine() == DbEngine::SQLite)
        sql = QStringLiteral(
            "select count(*) from sqlite_master where type = 'table' and name = ? collate nocase");
    else if (dialect() == DbEngine::PostgreSQL)
        // The engine's own lookup (search path, case folding) without reading the table.
        sql = QStringLiteral("select count(*) from (select to_regclass(cast(? as text)) as found) lookup "
                             "where found is not null");
    else
        return hasTable(table);
    try {
        DbRows rows = run(sql, {table});
        // The count is 1 when the catalog holds the table and 0 otherwise; a missing row also
        // gives false.
        return rows.next() && rows.value(0).toLongLong() > 0;
    } catch (const DbError&) {
        // A catalog query that fails falls back to reading the table itself.
        return hasTable(table);
    }
}

QString DbConnection::userName()
{
    if (dialect() == DbEngine::PostgreSQL) {
        try {
            // Only the PostgreSQL dialect can ask the server; a failure or an empty result falls
            // through to the string's User ID, which may be "".
            DbRows rows = run(QStringLiteral("select current_user"));
            if (rows.next())
                return rows.value(0).toString();
        } catch (const DbError&) {
        }
    }
    return ConnectionString(FConnectionString).value(UserKey);
}

DbRows DbConnection::run(const QString& sql, const QVariantList& values)
{
    return DbDriver::rows(DbDriver::run(*this, sql, values));
}

int DbConnection::execute(const QString& sql, const QVariantList& values)
{
    // numRowsAffected may be -1 when the driver cannot tell.
    return DbDriver::run(*this, sql, values).numRowsAffected();
}
