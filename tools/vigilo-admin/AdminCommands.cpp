/*
 * Gathers every command definition, each built by a function in its own file, into one static
 * list, and adds the options the dispatcher gives commands: --ini to those that take a connection
 * and --help to all. findAdminCommand() searches that list by name.
 */
#include "tools/vigilo-admin/AdminCommand.h"

AdminCommand initCommand();
AdminCommand setupCommand();
AdminCommand scrambleCommand();
AdminCommand unscrambleCommand();
AdminCommand reportCommand();
AdminCommand exportCommand();
AdminCommand importCommand();
AdminCommand addCommand();
AdminCommand backupCommand();
AdminCommand upgradeCommand();
AdminCommand latencyCommand();
AdminCommand maintenanceCommand();
AdminCommand ackCommand();
AdminCommand parentCommand();

const QCommandLineOption AdminCommand::HelpOption {
    {QStringLiteral("h"), QStringLiteral("help")}, QStringLiteral("show this help")};
const QCommandLineOption AdminCommand::IniOption {QStringLiteral("ini"),
    QStringLiteral("take the connection, with its user name and password, from the\n"
                   "settings file FILE (a relative SQLite file is taken from its folder)"),
    QStringLiteral("FILE")};

// Own options first, then --ini, then --help: the order in which the parser gets them and the help
// lists them.
QList<QCommandLineOption> AdminCommand::allOptions() const
{
    QList<QCommandLineOption> all = options;
    if (takesConnection())
        all += IniOption;
    all += HelpOption;
    return all;
}

// Built once, on first use; this order, with add right after setup, is the order of the overview,
// not that of the declarations above.
const QList<AdminCommand>& adminCommands()
{
    static const QList<AdminCommand> commands {
        initCommand(),
        setupCommand(),
        addCommand(),
        scrambleCommand(),
        unscrambleCommand(),
        reportCommand(),
        exportCommand(),
        importCommand(),
        backupCommand(),
        upgradeCommand(),
        latencyCommand(),
        maintenanceCommand(),
        ackCommand(),
        parentCommand(),
    };
    return commands;
}

// The pointer points into the static list and stays valid for the rest of the program; the first
// command with that name wins.
const AdminCommand* findAdminCommand(const QString& name)
{
    for (const AdminCommand& command : adminCommands())
        if (command.name == name)
            return &command;
    return nullptr;
}
