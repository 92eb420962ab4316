#include "tools/vigilo-admin/AdminCommand.h"

AdminCommand InitCommand();
AdminCommand SetupCommand();
AdminCommand ScrambleCommand();
AdminCommand UnscrambleCommand();
AdminCommand ReportCommand();
AdminCommand ExportCommand();
AdminCommand ImportCommand();
AdminCommand BackupCommand();
AdminCommand UpgradeCommand();
AdminCommand LatencyCommand();

const QList<AdminCommand>& AdminCommands()
{
    static const QList<AdminCommand> commands {
        InitCommand(),
        SetupCommand(),
        ScrambleCommand(),
        UnscrambleCommand(),
        ReportCommand(),
        ExportCommand(),
        ImportCommand(),
        BackupCommand(),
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
