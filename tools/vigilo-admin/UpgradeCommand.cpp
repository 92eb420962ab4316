// vigilo-admin upgrade: adds the tables of later versions to an inventory made before them.
#include "inventory/Acknowledgements.h"
#include "inventory/DeviceParents.h"
#include "inventory/LatencyHistory.h"
#include "inventory/MaintenanceWindows.h"
#include "inventory/PingServers.h"
#include "platform/db/DbConnection.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"

namespace
{

// Runs the "upgrade" command. It brings an existing inventory up to date by calling each table
// module's create, and converts latency-history tables of an older layout with
// LatencyHistory::convert. The history tables are created before the conversion runs. Each step's
// result is read as what that step changed: the names of the history tables, or true when a table
// was added. A message is printed for each change. When every result is empty or false, a single
// line says that nothing was changed. Because each step reports only what it changed, running the
// command again prints only the "nothing was changed" line.
int upgrade(AdminCall& call)
{
    const QString where = call.connection.describe();
    const QStringList history = LatencyHistory::create(call.connection);
    // The names returned here are of tables rebuilt in the new layout. They are reported before
    // the added tables, although the conversion runs after the creation.
    const QStringList converted = LatencyHistory::convert(call.connection);
    if (!converted.isEmpty())
        call.out << "Converted the latency history " << (converted.size() == 1 ? "table " : "tables ")
                 << converted.join(QStringLiteral(" and "))
                 << " to the layout of this version, every row kept, in " << where << ".\n";
    if (!history.isEmpty())
        call.out << "Added the latency history " << (history.size() == 1 ? "table " : "tables ")
                 << history.join(QStringLiteral(" and ")) << " to " << where << ".\n";
    const bool servers = PingServers::create(call.connection);
    if (servers)
        call.out << "Added the table PingServers, where the servers list themselves, to " << where << ".\n";
    const bool acks = Acknowledgements::create(call.connection);
    if (acks)
        call.out << "Added the table PingAcks, where operators acknowledge devices that are down, to "
                 << where << ".\n";
    const bool windows = MaintenanceWindows::create(call.connection);
    if (windows)
        call.out << "Added the table PingWindows, where devices and sites have their maintenance windows, to "
                 << where << ".\n";
    const bool parents = DeviceParents::create(call.connection);
    if (parents)
        call.out << "Added the table DeviceParents, where devices name their parent, to " << where << ".\n";
    // This line is printed only when all six results show no change.
    if (history.isEmpty() && converted.isEmpty() && !servers && !acks && !windows && !parents)
        call.out << "Every table already exists in " << where << "; nothing was changed.\n";
    return 0;
}

} // namespace

// The descriptor asks for a writable inventory and has no arguments or options; upgrade works on
// the connection alone.
AdminCommand upgradeCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("upgrade");
    command.summary = QStringLiteral("add the tables of later versions to an existing inventory");
    command.description = QStringLiteral(
        "Adds the tables that later versions keep beside the devices to an existing inventory\n"
        "that lacks them: the latency history tables PingHours (an hour a row) and PingDays (a day\n"
        "a row), where the server keeps the round-trip times and losses of the devices, and\n"
        "PingServers, where every server that pings the inventory lists itself, PingAcks, where\n"
        "operators acknowledge devices that are down, PingWindows, where devices and sites have\n"
        "their maintenance windows, and DeviceParents, where devices name their parent device.\n"
        "History tables of the previous layout are rebuilt in the compact one (on PostgreSQL the\n"
        "hours partitioned by day) in one transaction, every row kept. Nothing else changes:\n"
        "AssetList and AddInfo keep their layout and every row.\n"
        "Safe to run twice.\n"
        "Restart the server afterwards, or let it reconnect.\n");
    command.database = AdminCommand::Database::WriteInventory;
    command.untouched = QStringLiteral("nothing was changed");
    command.done = QStringLiteral("added or already there");
    command.failed = QStringLiteral("failure");
    command.run = upgrade;
    return command;
}
