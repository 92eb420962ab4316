// vigilo-admin upgrade: adds the latency history tables to an inventory made before them.
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"

namespace
{

int Upgrade(AdminCall& call)
{
    if (!LatencyHistory::create(call.connection)) {
        call.out << "The latency history already exists in " << call.connection.describe()
                 << "; nothing was changed.\n";
        return 0;
    }
    call.out << "Added the latency history table PingHours to " << call.connection.describe() << ".\n";
    return 0;
}

} // namespace

AdminCommand UpgradeCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("upgrade");
    command.summary = QStringLiteral("add the latency history to an existing inventory");
    command.description = QStringLiteral(
        "Adds the latency history table PingHours to an existing inventory, so that\n"
        "the server keeps the round-trip times and losses of the devices. Nothing else changes:\n"
        "AssetList and AddInfo keep their layout and every row. Safe to run twice.\n"
        "Restart the server afterwards, or let it reconnect.\n");
    command.database = AdminCommand::Database::WriteInventory;
    command.untouched = QStringLiteral("nothing was changed");
    command.done = QStringLiteral("added or already there");
    command.failed = QStringLiteral("failure");
    command.run = Upgrade;
    return command;
}
