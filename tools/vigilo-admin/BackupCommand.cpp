// vigilo-admin backup: a consistent copy of an SQLite inventory while the programs run.
#include "platform/db/DbConnection.h"
#include "platform/db/SQLiteBackup.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminFailure.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// Refuses any connection that is not SQLite, then copies its file into the absolute path given as
// FILE.db and names both in the report.
int backup(AdminCall& call)
{
    DbConnection& connection = call.connection;
    // Checked before anything is opened, so a connection of another engine is refused unopened,
    // with status 1 through AdminFailure.
    if (connection.engine() != DbEngine::SQLite)
        throw AdminFailure(
            QStringLiteral("%1 is no SQLite inventory; back it up with its database's own tools "
                           "(for PostgreSQL: pg_dump, pg_restore)")
                .arg(connection.describe()));
    const QString file = QFileInfo(call.arguments[0]).absoluteFilePath();
    // Opened here because AdminTool::Open leaves the Configured kind closed; read-only, as the
    // copy only reads the inventory.
    connection.openReadOnly();
    SQLiteBackup::copy(connection, file);
    call.out << "Copied " << connection.sqliteFile() << " to " << QDir::toNativeSeparators(file) << ".\n";
    return 0;
}

} // namespace

AdminCommand backupCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("backup");
    command.summary = QStringLiteral("copy an SQLite inventory safely while the programs run");
    command.description = QStringLiteral(
        "Copies an SQLite inventory into the new file FILE.db through SQLite's online backup: a\n"
        "consistent copy, taken while Pulsar and the clients go on working. An existing FILE.db is\n"
        "never written over.\n"
        "\n"
        "Never copy the inventory file (or its -wal and -shm files) with cp or another file tool\n"
        "while the programs run, and never write over it: the copy, or the inventory, can come out\n"
        "damaged. To restore a backup: end Pulsar and every Vigilo, remove any INVENTORY.db-wal and\n"
        "INVENTORY.db-shm left beside the inventory, then move the copy into its place.\n"
        "\n"
        "A PostgreSQL inventory is backed up with PostgreSQL's own tools (pg_dump, pg_restore).\n"
        "The inventory is only read: a user who may read its file and folder can back it up.\n");
    command.arguments = {{QStringLiteral("FILE.db"), QStringLiteral("the new file of the copy")}};
    // Configured: the dispatcher sets up the connection but neither opens it nor looks for the
    // inventory tables.
    command.database = AdminCommand::Database::Configured;
    command.done = QStringLiteral("copied");
    command.failed = QStringLiteral("failed");
    command.run = backup;
    return command;
}
