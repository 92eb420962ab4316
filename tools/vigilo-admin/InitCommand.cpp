// vigilo-admin init: creates the inventory tables in an empty database.
#include "common/InventoryCreation.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminTool.h"

namespace
{

const QString InitHelp
    = QStringLiteral("Usage: vigilo-admin init [CONNECTION | --ini FILE]\n"
                     "\n"
                     "Creates the inventory tables AssetList and AddInfo, and the latency history table\n"
                     "PingHours, in an empty database.\n"
                     "An SQLite file is created when it does not exist. Connection strings look like:\n"
                     "  \"Provider=SQLite;Data Source=/srv/vigilo/inventory.db\"\n"
                     "  \"Provider=PostgreSQL;Server=dbhost;Port=5432;Database=vigilo;User ID=vigilo\"\n"
                     "  \"Provider=ODBC;DSN=vigilo\"\n"
                     "A database that already holds the tables is left as it is (\"vigilo-admin upgrade\"\n"
                     "adds the latency history to an inventory made before it).\n"
                     "\n")
    + AdminTool::ConnectionHelp()
    + QStringLiteral("\n"
                     "Exit status: 0 created or already there, 1 failure, 2 wrong usage.\n");

int Init(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, InitHelp))
        return 0;
    if (arguments.size() > 1)
        return tool.usage(QStringLiteral("init takes one CONNECTION or none"), InitHelp);
    DbConnection connection;
    QStringList positional = arguments;
    if (const int status = tool.configure(connection, positional, 0, InitHelp))
        return status;
    try {
        if (!CreateInventoryTables(connection)) {
            tool.out() << "The inventory already exists in " << connection.describe()
                       << "; nothing was changed.\n";
            return 0;
        }
        tool.out() << "Created the inventory tables AssetList and AddInfo and the latency history table "
                      "PingHours in "
                   << connection.describe() << ".\n";
        return 0;
    } catch (const DbError& e) {
        return tool.fail(e.message());
    }
}

} // namespace

AdminCommand InitCommand()
{
    return {QStringLiteral("init"),
        QStringLiteral("init [CONNECTION] create the inventory tables in an empty database"), InitHelp, Init};
}
