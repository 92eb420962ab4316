// vigilo-admin init: creates the inventory tables in an empty database.
#include "inventory/InventoryCreation.h"
#include "platform/db/DbConnection.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"

namespace
{

int init(AdminCall& call)
{
    // createInventoryTables answers false when the inventory already exists; that case still ends
    // with status 0, so running init twice is no error.
    if (!createInventoryTables(call.connection)) {
        call.out << "The inventory already exists in " << call.connection.describe()
                 << "; nothing was changed.\n";
        return 0;
    }
    // Reached only when the tables were just created; the connection's describe() text names the
    // database in the report.
    call.out
        << "Created the inventory tables AssetList and AddInfo, the latency history tables PingHours and "
           "PingDays, the table of servers PingServers, the acknowledgements PingAcks, the maintenance "
           "windows PingWindows and the table of parents DeviceParents in "
        << call.connection.describe() << ".\n";
    return 0;
}

} // namespace

AdminCommand initCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("init");
    command.summary = QStringLiteral("create the inventory tables in an empty database");
    command.description = QStringLiteral(
        "Creates the inventory tables AssetList and AddInfo, the latency history tables\n"
        "PingHours and PingDays, the table PingServers, where the servers list themselves, the\n"
        "table PingAcks of acknowledged devices, the table PingWindows of maintenance windows and\n"
        "the table DeviceParents, where devices name their parent, in an empty database.\n"
        "An SQLite file is created when it does not exist. Connection strings look like:\n"
        "  \"Provider=SQLite;Data Source=/srv/vigilo/inventory.db\"\n"
        "  \"Provider=PostgreSQL;Server=dbhost;Port=5432;Database=vigilo;User ID=vigilo\"\n"
        "  \"Provider=ODBC;DSN=vigilo\"\n"
        "A database that already holds the tables is left as it is (\"vigilo-admin upgrade\"\n"
        "adds the later tables to an inventory made before them).\n");
    // Configured: AdminTool::Open neither opens the connection nor looks for the inventory tables,
    // which are missing in the empty database this command expects.
    command.database = AdminCommand::Database::Configured;
    command.done = QStringLiteral("created or already there");
    command.failed = QStringLiteral("failure");
    command.run = init;
    return command;
}
