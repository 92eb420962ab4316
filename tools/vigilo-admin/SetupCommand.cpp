// vigilo-admin setup: a new user's local inventory and settings file, without the client.
#include "common/LocalSetup.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminTool.h"

namespace
{

const QString SetupHelp
    = QStringLiteral("Usage: vigilo-admin setup\n"
                     "\n"
                     "Gives the user running it a local inventory for the installed programs:\n"
                     "an SQLite inventory in $XDG_DATA_HOME/vigilo/vigilo.db (default ~/.local/share)\n"
                     "and the settings file $XDG_CONFIG_HOME/vigilo/vigilo.ini (default ~/.config)\n"
                     "naming it, which the client and the server then find without options.\n"
                     "An existing settings file is left as it is, and so is an existing inventory.\n"
                     "This is what the client offers when it starts without any settings file.\n"
                     "\n"
                     "Exit status: 0 created or already there, 1 failure, 2 wrong usage.\n");

int Setup(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, SetupHelp))
        return 0;
    if (!arguments.isEmpty())
        return tool.usage(QStringLiteral("setup takes no arguments"), SetupHelp);
    try {
        const LocalSetup::Result result = LocalSetup::Create();
        if (!result.settingsCreated) {
            tool.out() << "The settings file " << result.settingsFile
                       << " exists already; nothing was changed.\n";
            return 0;
        }
        tool.out() << (result.inventoryCreated ? "Created the inventory " : "Kept the existing inventory ")
                   << result.inventoryFile << "\nand the settings file " << result.settingsFile << ".\n";
        return 0;
    } catch (const LocalSetupError& error) {
        return tool.fail(QString::fromUtf8(error.what()));
    }
}

} // namespace

AdminCommand SetupCommand()
{
    return {QStringLiteral("setup"),
        QStringLiteral("setup             create your own local inventory and settings file"), SetupHelp,
        Setup};
}
