// vigilo-admin upgrade: adds the tables of later versions to an inventory made before them.
#include "inventory/LatencyHistory.h"
#include "inventory/PingServers.h"
#include "platform/db/DbConnection.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"

namespace
{

// A table beside AssetList and AddInfo, and how to make it; false when it existed already.
struct Addition {
    QString table;
    QString holds;
    bool (*create)(DbConnection& connection);
};

const Addition Additions[] = {
    {QStringLiteral("PingHours"), QStringLiteral("latency history"), LatencyHistory::create},
    {QStringLiteral("PingServers"), QStringLiteral("servers of the inventory"), PingServers::create},
};

int Upgrade(AdminCall& call)
{
    bool added = false;
    for (const Addition& addition : Additions) {
        if (!addition.create(call.connection))
            continue;
        call.out << "Added the table " << addition.table << " (" << addition.holds << ") to "
                 << call.connection.describe() << ".\n";
        added = true;
    }
    if (!added)
        call.out << "Every table already exists in " << call.connection.describe()
                 << "; nothing was changed.\n";
    return 0;
}

} // namespace

AdminCommand UpgradeCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("upgrade");
    command.summary = QStringLiteral("add the tables of later versions to an existing inventory");
    command.description = QStringLiteral(
        "Adds the tables that later versions keep beside the devices to an existing inventory:\n"
        "PingHours, where the server keeps the round-trip times and losses of the devices, and\n"
        "PingServers, where every server that pings the inventory lists itself. Nothing else\n"
        "changes: AssetList and AddInfo keep their layout and every row. Safe to run twice.\n"
        "Restart the server afterwards, or let it reconnect.\n");
    command.database = AdminCommand::Database::WriteInventory;
    command.untouched = QStringLiteral("nothing was changed");
    command.done = QStringLiteral("added or already there");
    command.failed = QStringLiteral("failure");
    command.run = Upgrade;
    return command;
}
