/*
 * Builds the help texts of vigilo-admin from the command definitions alone. overview() lists one
 * synopsis and summary per command; commandHelp() gives one command's usage, description, tables
 * of arguments and options, the connection rules and its exit statuses. argumentsExpected() words
 * the message for a wrong number of arguments. Synopsis() and table() are shared by these, so the
 * overview and each command's help show the same syntax.
 */
#include "tools/vigilo-admin/AdminHelp.h"

#include "tools/vigilo-admin/AdminCommand.h"

#include <QStringList>

#include <utility>

namespace
{

const QString Program = QStringLiteral("vigilo-admin");
// Where the summaries of the overview begin.
constexpr qsizetype SummaryColumn = 18;

const QString ConnectionHelp = QStringLiteral(
    "CONNECTION names the database: the path of an SQLite file, a connection string (anything\n"
    "with \"=\" in it, see \"vigilo-admin init --help\"), or \"-\" to read either from the first\n"
    "line of standard input. Without CONNECTION the connection is that of the settings file given\n"
    "with --ini FILE, else the path or connection string in the environment variable\n"
    "VIGILO_CONNECTION, else that of the settings file the programs read (vigilo.ini beside the\n"
    "program; for the installed programs ~/.config/vigilo/vigilo.ini, else\n"
    "/etc/xdg/vigilo/vigilo.ini). A password on the command line is seen by every user of the\n"
    "machine: keep it in the settings file, on standard input or in VIGILO_CONNECTION, or leave\n"
    "it out and set PGPASSWORD (or use ~/.pgpass) for PostgreSQL.\n");

// "-h, --help", "--hours H".
QString optionSyntax(const QCommandLineOption& option)
{
    QStringList names;
    for (const QString& name : option.names())
        names += (name.size() == 1 ? QStringLiteral("-") : QStringLiteral("--")) + name;
    QString syntax = names.join(QStringLiteral(", "));
    if (!option.valueName().isEmpty())
        syntax += QLatin1Char(' ') + option.valueName();
    return syntax;
}

// The command, its CONNECTION, arguments and own options, as one line.
QString Synopsis(const AdminCommand& command, const QString& connection)
{
    QString text = command.name;
    if (command.takesConnection())
        text += QLatin1Char(' ') + connection;
    for (const AdminArgument& argument : command.arguments)
        text += QLatin1Char(' ') + argument.name;
    // Only the command's own options go in: --ini and --help appear in the options table, not in
    // the synopsis.
    for (const QCommandLineOption& option : command.options)
        text += QStringLiteral(" [") + optionSyntax(option) + QLatin1Char(']');
    return text;
}

// Two columns: names, then descriptions whose further lines keep to their column.
QString table(const QList<std::pair<QString, QString>>& rows)
{
    // The widest name sets the column. With "ADDRESS" (7) and "NAME", each description starts 11
    // characters in, and the later lines of a description are indented to match.
    qsizetype width = 0;
    for (const auto& row : rows)
        width = std::max(width, row.first.size());
    QString text;
    for (const auto& [name, description] : rows) {
        const QString indent = QString(2 + width + 2, QLatin1Char(' '));
        text += QStringLiteral("  ") + name.leftJustified(width + 2)
            + QString(description).replace(QLatin1Char('\n'), QLatin1Char('\n') + indent) + QLatin1Char('\n');
    }
    return text;
}

} // namespace

QString AdminHelp::overview()
{
    QString text = QStringLiteral("Usage: vigilo-admin COMMAND [ARGUMENTS]\n"
                                  "\n"
                                  "Administration helpers for the Vigilo inventory and its settings file.\n"
                                  "\n"
                                  "Commands:\n");
    for (const AdminCommand& command : adminCommands()) {
        const QString synopsis = Synopsis(command, QStringLiteral("[CONNECTION]"));
        // A long synopsis puts its summary on the next line, in the same column.
        const QString gap = synopsis.size() < SummaryColumn
            ? QString(SummaryColumn - synopsis.size(), u' ')
            : QLatin1Char('\n') + QString(2 + SummaryColumn, u' ');
        text += QStringLiteral("  ") + synopsis + gap + command.summary + QLatin1Char('\n');
    }
    text += QStringLiteral("\nRun \"vigilo-admin COMMAND --help\" for the details of a command.\n");
    return text;
}

QString AdminHelp::commandHelp(const AdminCommand& command)
{
    // Command help writes its CONNECTION as optional and offers --ini FILE instead; the overview
    // shows only [CONNECTION].
    QString text = QStringLiteral("Usage: %1 %2\n\n")
                       .arg(Program, Synopsis(command, QStringLiteral("[CONNECTION | --ini FILE]")));
    if (!command.description.isEmpty())
        text += command.description + QLatin1Char('\n');
    QList<std::pair<QString, QString>> arguments;
    for (const AdminArgument& argument : command.arguments)
        arguments += {argument.name, argument.description};
    if (!arguments.isEmpty())
        text += QStringLiteral("Arguments:\n") + table(arguments) + QLatin1Char('\n');
    QList<std::pair<QString, QString>> options;
    for (const QCommandLineOption& option : command.allOptions())
        options += {optionSyntax(option), option.description()};
    // Options are always printed, since allOptions() always ends with --help.
    text += QStringLiteral("Options:\n") + table(options) + QLatin1Char('\n');
    if (command.takesConnection())
        text += ConnectionHelp + QLatin1Char('\n');
    // Status 2 is the same for every command; 0 and 1 are worded by the command.
    text += QStringLiteral("Exit status: 0 %1, 1 %2, 2 wrong usage.\n").arg(command.done, command.failed);
    return text;
}

// Covers four cases, by whether the command takes a connection and whether it has arguments: for
// ack this gives "ack takes ADDRESS, after a CONNECTION or none".
QString AdminHelp::argumentsExpected(const AdminCommand& command)
{
    QStringList names;
    for (const AdminArgument& argument : command.arguments)
        names += argument.name;
    if (!command.takesConnection() && names.isEmpty())
        return command.name + QStringLiteral(" takes no arguments");
    if (!command.takesConnection())
        return command.name + QStringLiteral(" takes ") + names.join(u' ');
    if (names.isEmpty())
        return command.name + QStringLiteral(" takes one CONNECTION or none");
    return command.name + QStringLiteral(" takes ") + names.join(u' ')
        + QStringLiteral(", after a CONNECTION or none");
}
