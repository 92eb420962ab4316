/*
 * Gives each test a throwaway inventory and removes it afterwards. The constructor picks the
 * storage by engine: an SQLite file in a QTemporaryDir, an SQLite file at a path the caller
 * chooses, or a new uniquely named PostgreSQL database created over the VIGILO_TEST_PG connection.
 * It builds the connection string, and fill creates tables according to Contents. connection()
 * lazily makes and opens a DbConnection, which the destructor closes before dropping the
 * PostgreSQL database, retrying for up to ten seconds. Drop failures go to a process-wide handler
 * guarded by a mutex, or to standard error.
 */
#include "tests/support/TempInventory.h"

#include "inventory/Inventory.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <atomic>
#include <cstdio>
#include <mutex>

namespace
{

const char* const PgVariable = "VIGILO_TEST_PG";

QString uniqueDatabaseName()
{
    // The pid separates parallel test processes, the counter separates databases of one process,
    // and six random hex digits (the low 24 bits, zero-padded) separate runs that reuse a pid. The
    // result holds only lowercase letters, digits and underscores, e.g. vigilo_t_4242_1_0a3f9c.
    static std::atomic<int> counter {0};
    return QStringLiteral("vigilo_t_%1_%2_%3")
        .arg(QCoreApplication::applicationPid())
        .arg(++counter)
        .arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0'));
}

// Runs one statement on the database VIGILO_TEST_PG names.
void onServer(const QString& statement)
{
    DbConnection admin;
    admin.setConnectionString(qEnvironmentVariable(PgVariable));
    admin.open();
    admin.execute(statement);
}

std::mutex handlerLock;
TempInventory::DropFailureHandler& dropFailureHandler()
{
    // A function-local static, so the handler exists from its first use regardless of
    // initialization order.
    static TempInventory::DropFailureHandler handler;
    return handler;
}

void reportDropFailure(const QString& message)
{
    // The handler is copied under the lock and called outside it, so a handler that calls
    // setDropFailureHandler itself does not deadlock on the non-recursive mutex.
    TempInventory::DropFailureHandler handler;
    {
        const std::lock_guard lock(handlerLock);
        handler = dropFailureHandler();
    }
    if (handler)
        handler(message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(message));
}

} // namespace

void TempInventory::setDropFailureHandler(DropFailureHandler handler)
{
    const std::lock_guard lock(handlerLock);
    dropFailureHandler() = std::move(handler);
}

QString TempInventory::unavailableReason(DbEngine engine)
{
    // Only PostgreSQL can be unavailable; SQLite needs nothing from the environment, so it always
    // answers an empty string.
    if (engine == DbEngine::PostgreSQL && qEnvironmentVariableIsEmpty(PgVariable))
        return QStringLiteral("PostgreSQL tests need VIGILO_TEST_PG; run them under scripts/with-postgres");
    return {};
}

TempInventory::TempInventory(DbEngine engine, Contents contents)
    : FEngine(engine)
    , FFolder(std::make_unique<QTemporaryDir>())
{
    // Checked before any database work, so a missing temporary folder ends the constructor with a
    // DbError and nothing to drop.
    if (!FFolder->isValid())
        throw DbError(QStringLiteral("Cannot create a temporary folder: %1").arg(FFolder->errorString()));
    if (engine == DbEngine::SQLite) {
        FSqliteFile = QDir(FFolder->path()).filePath(QStringLiteral("inventory.db"));
        FConnectionString = ConnectionString::forSqliteFile(FSqliteFile);
    } else if (engine == DbEngine::PostgreSQL) {
        const QString reason = unavailableReason(engine);
        if (!reason.isEmpty())
            throw DbError(reason);
        FDatabaseName = uniqueDatabaseName();
        // The database exists before its connection string is built; the name goes into the
        // statement unquoted, which its character set allows.
        onServer(QStringLiteral("create database %1").arg(FDatabaseName));
        ConnectionString cs(qEnvironmentVariable(PgVariable));
        // Removing Initial Catalog leaves Database as the one key naming the target, so the string
        // opens the new database and not the one VIGILO_TEST_PG names.
        cs.remove(QStringLiteral("Initial Catalog"));
        cs.setValue(QStringLiteral("Database"), FDatabaseName);
        FConnectionString = cs.toString();
    } else {
        throw DbError(QStringLiteral("TempInventory makes SQLite and PostgreSQL inventories only"));
    }
    // Runs last, because fill opens the inventory with FConnectionString.
    fill(contents);
}

TempInventory::TempInventory(const QString& sqliteFile, Contents contents)
    : FEngine(DbEngine::SQLite)
    , FConnectionString(ConnectionString::forSqliteFile(sqliteFile))
    , FSqliteFile(sqliteFile)
{
    fill(contents);
}

QString TempInventory::folder() const
{
    // FFolder is null only for the chosen-path constructor; then the folder is the one holding the
    // file, e.g. /tmp/x/inventory.db gives /tmp/x.
    return FFolder ? FFolder->path() : QFileInfo(FSqliteFile).absolutePath();
}

void TempInventory::fill(Contents contents)
{
    // Empty opens no connection, so an SQLite file is not created yet.
    if (contents == Contents::Empty)
        return;
    // This connection stays in FConnection, and connection() reuses it instead of making another.
    FConnection = std::make_unique<DbConnection>();
    FConnection->setConnectionString(FConnectionString);
    FConnection->openForCreate();
    if (contents == Contents::Tables) {
        Inventory::create(*FConnection);
        return;
    }
    // What an installation made before the latency history has: the two tables alone.
    for (const QString& statement : Inventory::schemaStatements(FConnection->dialect()))
        FConnection->execute(statement);
}

TempInventory::~TempInventory()
{
    // The test's own session is closed first, so it cannot hold the database being dropped. For
    // SQLite nothing else happens here, and the QTemporaryDir member removes its folder after this
    // body.
    FConnection.reset();
    if (FDatabaseName.isEmpty())
        return;
    // Connections a test left open must not keep the database alive. An autovacuum worker that
    // just began on it cannot be ended by the test's role, but it ends by itself: try again for a
    // while before calling it a failure.
    QDeadlineTimer deadline(10000);
    for (;;) {
        try {
            // with (force) ends other sessions on the database, and if exists makes a retry
            // harmless after a drop that went through.
            onServer(QStringLiteral("drop database if exists %1 with (force)").arg(FDatabaseName));
            return;
        } catch (const DbError& e) {
            // The deadline is checked only after a failed attempt, so with 100 ms pauses about a
            // hundred attempts fit in the ten seconds before the failure is reported.
            if (deadline.hasExpired()) {
                reportDropFailure(QStringLiteral("Dropping the temporary database %1 failed: %2")
                                      .arg(FDatabaseName, QString::fromUtf8(e.what())));
                return;
            }
        }
        QThread::msleep(100);
    }
}

DbConnection& TempInventory::connection()
{
    // Made here when fill made none (Contents::Empty). open() is called on every call, whether the
    // connection is new or the one fill made.
    if (!FConnection) {
        FConnection = std::make_unique<DbConnection>();
        FConnection->setConnectionString(FConnectionString);
    }
    FConnection->open();
    return *FConnection;
}
