// vigilo-admin backup: a consistent copy of an SQLite inventory while the programs run.
#include "platform/db/DbConnection.h"
#include "platform/db/SQLiteBackup.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminTool.h"

#include <QDir>
#include <QFileInfo>

namespace
{

const QString BackupHelp
    = QStringLiteral(
          "Usage: vigilo-admin backup [CONNECTION | --ini FILE] FILE.db\n"
          "\n"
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
          "The inventory is only read: a user who may read its file and folder can back it up.\n"
          "\n")
    + AdminTool::ConnectionHelp()
    + QStringLiteral("\n"
                     "Exit status: 0 copied, 1 failed, 2 wrong usage.\n");

int Backup(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, BackupHelp))
        return 0;
    if (arguments.size() != 1 && arguments.size() != 2)
        return tool.usage(QStringLiteral("backup takes a FILE, after a CONNECTION or none"), BackupHelp);
    DbConnection connection;
    QStringList positional = arguments;
    if (const int status = tool.configure(connection, positional, 1, BackupHelp))
        return status;
    try {
        if (connection.engine() != DbEngine::SQLite)
            return tool.fail(
                QStringLiteral("%1 is no SQLite inventory; back it up with its database's own tools "
                               "(for PostgreSQL: pg_dump, pg_restore)")
                    .arg(connection.describe()));
        const QString file = QFileInfo(positional[0]).absoluteFilePath();
        connection.openReadOnly();
        SQLiteBackup::Copy(connection, file);
        tool.out() << "Copied " << connection.sqliteFile() << " to " << QDir::toNativeSeparators(file)
                   << ".\n";
        return 0;
    } catch (const std::runtime_error& e) {
        return tool.fail(QString::fromUtf8(e.what()));
    }
}

} // namespace

AdminCommand BackupCommand()
{
    return {QStringLiteral("backup"),
        QStringLiteral("backup [CONNECTION] FILE.db\n"
                       "                  copy an SQLite inventory safely while the programs run"),
        BackupHelp, Backup};
}
