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
                     "Then it prints the next steps: start the server, add a device, open the client.\n"
                     "\n"
                     "Exit status: 0 created or already there, 1 failure, 2 wrong usage.\n");

// What a new user does next, with the commands to type.
QString NextSteps(const QString& settingsFile)
{
    return QStringLiteral(
        "\n"
        "Next steps:\n"
        "  1. Start the ping server, now and with every desktop session:\n"
        "       systemctl --user enable --now pulsar\n"
        "  2. Add a device: in the client with Record > New, or from a CSV file with\n"
        "       vigilo-admin import --ini %1 devices.csv\n"
        "     (\"vigilo-admin import --help\" tells its columns)\n"
        "  3. Open the client: Vigilo in the desktop's menu, or \"vigilo\" in a terminal.\n")
        .arg(settingsFile);
}

int Setup(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, SetupHelp))
        return 0;
    if (!arguments.isEmpty())
        return tool.usage(QStringLiteral("setup takes no arguments"), SetupHelp);
    try {
        const LocalSetup::Result result = LocalSetup::Create();
        if (!result.settingsCreated)
            tool.out() << "The settings file " << result.settingsFile
                       << " exists already; nothing was changed.\n";
        else
            tool.out() << (result.inventoryCreated ? "Created the inventory "
                                                   : "Kept the existing inventory ")
                       << result.inventoryFile << "\nand the settings file " << result.settingsFile << ".\n";
        tool.out() << NextSteps(result.settingsFile);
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
