#include "tools/vigilo-admin/AdminTool.h"

#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "tools/vigilo-admin/AdminCommand.h"

#include <QDir>
#include <QFileInfo>

AdminTool::AdminTool(QTextStream& out, QTextStream& err)
    : FOut(out)
    , FErr(err)
{
}

QString AdminTool::overview() const
{
    QString text = QStringLiteral("Usage: vigilo-admin COMMAND [ARGUMENTS]\n"
                                  "\n"
                                  "Administration helpers for the Vigilo inventory and its settings file.\n"
                                  "\n"
                                  "Commands:\n");
    for (const AdminCommand& command : AdminCommands()) {
        const QStringList lines = command.summary.split(QLatin1Char('\n'));
        for (const QString& line : lines)
            text += QLatin1String("  ") + line + QLatin1Char('\n');
    }
    text += QLatin1String("\nRun \"vigilo-admin COMMAND --help\" for the details of a command.\n");
    return text;
}

int AdminTool::run(const QStringList& arguments)
{
    if (arguments.isEmpty())
        return usage(QStringLiteral("no command given"), overview());
    const QString& name = arguments.first();
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        FOut << overview();
        return 0;
    }
    const AdminCommand* command = FindAdminCommand(name);
    if (!command)
        return usage(QStringLiteral("unknown command \"%1\"").arg(name), overview());
    const int status = command->run(*this, arguments.mid(1));
    FOut.flush();
    FErr.flush();
    return status;
}

int AdminTool::usage(const QString& problem, const QString& help)
{
    FErr << "vigilo-admin: " << problem << "\n\n" << help;
    FErr.flush();
    return 2;
}

int AdminTool::fail(const QString& message)
{
    FErr << "vigilo-admin: " << message << "\n";
    FErr.flush();
    return 1;
}

bool AdminTool::helpShown(const QStringList& arguments, const QString& help)
{
    if (!arguments.contains(QStringLiteral("--help")) && !arguments.contains(QStringLiteral("-h")))
        return false;
    FOut << help;
    return true;
}

QString AdminTool::ConnectionStringFor(const QString& argument)
{
    if (argument.contains(QLatin1Char('=')))
        return argument;
    return ConnectionString::forSqliteFile(QFileInfo(argument).absoluteFilePath());
}

void AdminTool::Configure(DbConnection& connection, const QString& argument)
{
    connection.setConnectionString(ConnectionStringFor(argument));
    connection.setBaseFolder(QDir::currentPath());
}
