#include "tools/vigilo-admin/AdminCommand.h"

AdminCommand InitCommand();
AdminCommand ScrambleCommand();
AdminCommand UnscrambleCommand();
AdminCommand ReportCommand();
AdminCommand UpgradeCommand();
AdminCommand LatencyCommand();

const QList<AdminCommand>& AdminCommands()
{
    static const QList<AdminCommand> commands {
        InitCommand(),
        ScrambleCommand(),
        UnscrambleCommand(),
        ReportCommand(),
        UpgradeCommand(),
        LatencyCommand(),
    };
    return commands;
}

const AdminCommand* FindAdminCommand(const QString& name)
{
    for (const AdminCommand& command : AdminCommands())
        if (command.name == name)
            return &command;
    return nullptr;
}
