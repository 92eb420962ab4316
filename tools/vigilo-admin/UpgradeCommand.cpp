// vigilo-admin upgrade: adds the latency history tables to an inventory made before them.
#include "common/Inventory.h"
#include "common/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminTool.h"

namespace
{

const QString UpgradeHelp
    = QStringLiteral(
          "Usage: vigilo-admin upgrade [CONNECTION | --ini FILE]\n"
          "\n"
          "Adds the latency history table PingHours to an existing inventory, so that\n"
          "the server keeps the round-trip times and losses of the devices. Nothing else changes:\n"
          "AssetList and AddInfo keep their layout and every row. Safe to run twice.\n"
          "Restart the server afterwards, or let it reconnect.\n"
          "\n")
    + AdminTool::ConnectionHelp()
    + QStringLiteral("\n"
                     "Exit status: 0 added or already there, 1 failure, 2 wrong usage.\n");

int Upgrade(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, UpgradeHelp))
        return 0;
    if (arguments.size() > 1)
        return tool.usage(QStringLiteral("upgrade takes one CONNECTION or none"), UpgradeHelp);
    DbConnection connection;
    QStringList positional = arguments;
    if (const int status = tool.configure(connection, positional, 0, UpgradeHelp))
        return status;
    try {
        connection.open();
        if (!Inventory::exists(connection))
            return tool.fail(connection.describe()
                + QStringLiteral(" holds no inventory (tables AssetList and AddInfo); nothing was changed"));
        if (!LatencyHistory::create(connection)) {
            tool.out() << "The latency history already exists in " << connection.describe()
                       << "; nothing was changed.\n";
            return 0;
        }
        tool.out() << "Added the latency history table PingHours to " << connection.describe() << ".\n";
        return 0;
    } catch (const DbError& e) {
        return tool.fail(e.message());
    }
}

} // namespace

AdminCommand UpgradeCommand()
{
    return {QStringLiteral("upgrade"),
        QStringLiteral("upgrade [CONNECTION]\n"
                       "                  add the latency history to an existing inventory"),
        UpgradeHelp, Upgrade};
}
