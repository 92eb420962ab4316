// vigilo-admin upgrade: adds the latency history tables to an inventory made before them (both, or
// the day table beside the hours).
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"

namespace
{

int Upgrade(AdminCall& call)
{
    const QStringList added = LatencyHistory::create(call.connection);
    if (added.isEmpty()) {
        call.out << "The latency history already exists in " << call.connection.describe()
                 << "; nothing was changed.\n";
        return 0;
    }
    call.out << "Added the latency history " << (added.size() == 1 ? "table " : "tables ")
             << added.join(QStringLiteral(" and ")) << " to " << call.connection.describe() << ".\n";
    return 0;
}

} // namespace

AdminCommand UpgradeCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("upgrade");
    command.summary = QStringLiteral("add the latency history to an existing inventory");
    command.description = QStringLiteral(
        "Adds the latency history tables PingHours (an hour a row) and PingDays (a day a row)\n"
        "to an existing inventory that lacks them, so that the server keeps the round-trip times\n"
        "and losses of the devices. Nothing else changes: AssetList, AddInfo and the hours already\n"
        "kept keep their layout and every row. Safe to run twice.\n"
        "Restart the server afterwards, or let it reconnect.\n");
    command.database = AdminCommand::Database::WriteInventory;
    command.untouched = QStringLiteral("nothing was changed");
    command.done = QStringLiteral("added or already there");
    command.failed = QStringLiteral("failure");
    command.run = Upgrade;
    return command;
}
