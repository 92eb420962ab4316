#include "tools/vigilo-admin/AdminTool.h"

#include "common/ConnectionSettings.h"
#include "common/IniStore.h"
#include "common/InstallPaths.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "tools/vigilo-admin/AdminCommand.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

const QString IniOption = QStringLiteral("--ini");
// The environment variable that may hold the connection.
const QString ConnectionVariable = QStringLiteral("VIGILO_CONNECTION");
// A connection string is one short line; more is no connection.
constexpr qint64 MaxConnectionLength = 4096;

// The settings file the server would read from the folder of this program.
QString ProgramsSettingsFile()
{
    const QString folder = QCoreApplication::applicationDirPath();
    return InstallPaths::FindSettingsFile(
        ConnectionSettings::ServerFileName(folder), InstallPaths::IsInstalled(folder))
        .readFrom;
}

bool HoldsPassword(const QString& connectionString)
{
    const ConnectionString cs(connectionString);
    for (const QString& key : cs.keys())
        if (ConnectionString::isSecretKey(key) && !cs.value(key).isEmpty())
            return true;
    return false;
}

} // namespace

QString AdminTool::ConnectionHelp()
{
    return QStringLiteral(
        "CONNECTION names the database: the path of an SQLite file, a connection string (anything\n"
        "with \"=\" in it, see \"vigilo-admin init --help\"), or \"-\" to read either from the first\n"
        "line of standard input. Without CONNECTION the connection is that of the settings file given\n"
        "with --ini FILE, else the path or connection string in the environment variable\n"
        "VIGILO_CONNECTION, else that of the settings file the programs read (vigilo.ini beside the\n"
        "program; for the installed programs ~/.config/vigilo/vigilo.ini, else\n"
        "/etc/xdg/vigilo/vigilo.ini). A password on the command line is seen by every user of the\n"
        "machine: keep it in the settings file, on standard input or in VIGILO_CONNECTION, or leave\n"
        "it out and set PGPASSWORD (or use ~/.pgpass) for PostgreSQL.\n");
}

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
    QStringList rest = arguments.mid(1);
    for (qsizetype i = 0; i < rest.size(); ++i) {
        if (rest[i] == IniOption) {
            if (i + 1 >= rest.size())
                return usage(QStringLiteral("--ini takes a FILE"), command->help);
            FIniFile = rest[i + 1];
            rest.remove(i, 2);
            break;
        }
        if (rest[i].startsWith(IniOption + QLatin1Char('='))) {
            FIniFile = rest[i].mid(IniOption.size() + 1);
            rest.remove(i);
            break;
        }
    }
    const int status = command->run(*this, rest);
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

int AdminTool::configure(DbConnection& connection, QStringList& positional, int others, const QString& help)
{
    FConnectionFromInput = false;
    if (positional.size() == others) {
        if (!FIniFile.isEmpty())
            return configureFromSettings(connection, FIniFile);
        const QString variable = qEnvironmentVariable(qPrintable(ConnectionVariable)).trimmed();
        if (!variable.isEmpty()) {
            connection.setConnectionString(ConnectionStringFor(variable));
            connection.setBaseFolder(QDir::currentPath());
            return 0;
        }
        const QString settings = ProgramsSettingsFile();
        if (!QFileInfo::exists(settings))
            return usage(
                QStringLiteral("no CONNECTION given, %1 is not set, and there is no settings file %2")
                    .arg(ConnectionVariable, settings),
                help);
        return configureFromSettings(connection, settings);
    }
    if (positional.size() != others + 1)
        return usage(QStringLiteral("wrong number of arguments"), help);
    if (!FIniFile.isEmpty())
        return usage(QStringLiteral("give either a CONNECTION or --ini FILE, not both"), help);
    QString argument = positional.takeFirst();
    if (argument == QLatin1String("-")) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            return fail(QStringLiteral("Cannot read the connection from standard input: %1")
                            .arg(input.errorString()));
        const QByteArray line = input.readLine(MaxConnectionLength + 1);
        if (line.size() > MaxConnectionLength)
            return fail(QStringLiteral("The connection on standard input is longer than %1 characters")
                            .arg(MaxConnectionLength));
        argument = QString::fromUtf8(line).trimmed();
        if (argument.isEmpty())
            return fail(QStringLiteral("Standard input gave no connection (a path or a connection string)"));
        FConnectionFromInput = true;
    } else if (HoldsPassword(argument)) {
        FErr << "vigilo-admin: warning: a password on the command line is seen by every user of this "
                "machine (ps); give the connection on standard input (\"-\"), in "
             << ConnectionVariable
             << " or in the settings file (--ini FILE), or leave the password out and set PGPASSWORD\n";
        FErr.flush();
    }
    connection.setConnectionString(ConnectionStringFor(argument));
    connection.setBaseFolder(QDir::currentPath());
    return 0;
}

int AdminTool::configureFromSettings(DbConnection& connection, const QString& file)
{
    const QString path = QFileInfo(file).absoluteFilePath();
    try {
        const ConnectionSettings::ServerLogin login = ConnectionSettings::ReadServerLogin(IniStore(path));
        // The programs' credentials go with the string, in this process only.
        ConnectionString cs(login.connectionString);
        if (!login.nativeLogin && !login.userName.isEmpty())
            cs.setValue(QStringLiteral("User ID"), login.userName);
        if (!login.nativeLogin && !login.password.isEmpty())
            cs.setValue(QStringLiteral("Password"), login.password);
        connection.setConnectionString(cs.toString());
        // A relative SQLite file is taken from the settings file's folder, as the programs do.
        connection.setBaseFolder(QFileInfo(path).absolutePath());
        return 0;
    } catch (const ConnectionSettings::SettingsError& error) {
        return fail(QString::fromUtf8(error.what()));
    }
}
