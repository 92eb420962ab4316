#include "tools/vigilo-admin/AdminCommand.h"

AdminCommand InitCommand();
AdminCommand SetupCommand();
AdminCommand ScrambleCommand();
AdminCommand UnscrambleCommand();
AdminCommand ReportCommand();
AdminCommand ExportCommand();
AdminCommand ImportCommand();
AdminCommand AddCommand();
AdminCommand BackupCommand();
AdminCommand UpgradeCommand();
AdminCommand LatencyCommand();

const QCommandLineOption AdminCommand::HelpOption {
    {QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("show this help")};
const QCommandLineOption AdminCommand::IniOption {QStringLiteral("ini"),
    QStringLiteral("take the connection, with its user name and password, from the\n"
                   "settings file FILE (a relative SQLite file is taken from its folder)"),
    QStringLiteral("FILE")};

QList<QCommandLineOption> AdminCommand::allOptions() const
{
    QList<QCommandLineOption> all = options;
    if (takesConnection())
        all += IniOption;
    all += HelpOption;
    return all;
}

const QList<AdminCommand>& AdminCommands()
{
    static const QList<AdminCommand> commands {
        InitCommand(),
        SetupCommand(),
        AddCommand(),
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
