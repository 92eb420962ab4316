/*
 * Creates a database of its own on the server that VIGILO_TEST_PG names and drops it on
 * destruction. Each statement runs over a short-lived admin connection built from that same
 * variable.
 */
#include "bench/pulsar/PostgresDatabase.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"

#include <QCoreApplication>

#include <cstdio>

namespace
{

void onServer(const QString& statement)
{
    DbConnection admin;
    admin.setConnectionString(qEnvironmentVariable(PostgresDatabase::Variable));
    admin.open();
    admin.execute(statement);
}

} // namespace

PostgresDatabase::PostgresDatabase()
{
    // Process id plus a per-process counter keeps names apart: the second object in process 4242
    // is vigilo_bench_4242_2.
    static int counter = 0;
    FName = QStringLiteral("vigilo_bench_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    onServer(QStringLiteral("create database ") + FName);
    ConnectionString cs(qEnvironmentVariable(Variable));
    // Initial Catalog is removed so that only Database names the new database.
    cs.remove(QStringLiteral("Initial Catalog"));
    cs.setValue(QStringLiteral("Database"), FName);
    FConnectionString = cs.toString();
}

PostgresDatabase::~PostgresDatabase()
{
    // A failed drop is printed rather than thrown, since a destructor must not throw.
    try {
        // Connections still open must not keep it alive.
        onServer(QStringLiteral("drop database if exists %1 with (force)").arg(FName));
    } catch (const DbError& error) {
        std::fprintf(stderr, "pulsar-bench: dropping %s failed: %s\n", qPrintable(FName), error.what());
    }
}
