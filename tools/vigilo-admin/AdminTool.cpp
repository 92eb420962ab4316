/*
 * Runs one vigilo-admin command line: run() picks the command by its first argument, and
 * runCommand() parses the options and positional arguments from the command's definition and runs
 * its check. It then points the DbConnection at a database through configure(), opens it as the
 * command's Database kind asks, and calls the command. Every failure ends as one message on FErr
 * and a status: usage() answers 2 and repeats the help, fail() answers 1, and exceptions become
 * fail(). The connection comes from an extra positional argument, --ini, VIGILO_CONNECTION or the
 * programs' settings file, in that order. FConnectionFromInput records that standard input was
 * spent on the connection, so no argument of the command may also read "-".
 */
#include "tools/vigilo-admin/AdminTool.h"

#include "settings/ConnectionSettings.h"
#include "settings/IniStore.h"
#include "settings/InstallPaths.h"
#include "inventory/Inventory.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminFailure.h"
#include "tools/vigilo-admin/AdminHelp.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace
{

// The environment variable that may hold the connection.
const QString ConnectionVariable = QStringLiteral("VIGILO_CONNECTION");
// A connection string is one short line; more is no connection.
constexpr qint64 MaxConnectionLength = 4096;

// The settings file the server would read from the folder of this program.
QString programsSettingsFile()
{
    // applicationDirPath is the folder of the running binary, so the result does not depend on the
    // working folder; InstallPaths decides where the file is read from, given whether that folder
    // is an installed one.
    const QString folder = QCoreApplication::applicationDirPath();
    return InstallPaths::findSettingsFile(
        ConnectionSettings::serverFileName(folder), InstallPaths::isInstalled(folder))
        .readFrom;
}

// True when any key that ConnectionString counts as secret has a non-empty value; an empty
// Password= is no password and draws no warning.
bool holdsPassword(const QString& connectionString)
{
    const ConnectionString cs(connectionString);
    for (const QString& key : cs.keys())
        if (ConnectionString::isSecretKey(key) && !cs.value(key).isEmpty())
            return true;
    return false;
}

// A plain path means an SQLite file (relative to the working folder); a text with "=" is a
// connection string.
QString connectionStringFor(const QString& argument)
{
    // Example: "vigilo.db" becomes an SQLite connection string for the absolute path of vigilo.db
    // in the working folder, while "Provider=ODBC;DSN=vigilo" is passed through as it is. A path
    // that itself holds "=" is taken for a connection string.
    if (argument.contains(QLatin1Char('=')))
        return argument;
    return ConnectionString::forSqliteFile(QFileInfo(argument).absoluteFilePath());
}

// Whether an argument that reads standard input is given "-".
bool argumentReadsInput(const AdminCommand& command, const QStringList& arguments)
{
    // Called after configure() has taken CONNECTION out of the list, so index i of both lists
    // names the same argument; the walk stops at the shorter list.
    for (qsizetype i = 0; i < command.arguments.size() && i < arguments.size(); ++i)
        if (command.arguments[i].dashIsInput && arguments[i] == QLatin1String("-"))
            return true;
    return false;
}

} // namespace

AdminTool::AdminTool(QTextStream& out, QTextStream& err)
    : FOut(out)
    , FErr(err)
{
}

int AdminTool::run(const QStringList& arguments)
{
    // An empty command line is a usage error, status 2, with the overview as help.
    if (arguments.isEmpty())
        return usage(QStringLiteral("no command given"), AdminHelp::overview());
    const QString& name = arguments.first();
    // Help asked for instead of a command goes to out with status 0, whereas usage() writes to
    // err.
    if (name == QLatin1String("--help") || name == QLatin1String("-h") || name == QLatin1String("help")) {
        FOut << AdminHelp::overview();
        FOut.flush();
        return 0;
    }
    const AdminCommand* command = findAdminCommand(name);
    if (!command)
        return usage(QStringLiteral("unknown command \"%1\"").arg(name), AdminHelp::overview());
    // mid(1) drops the command name; both streams are flushed here because runCommand's help path
    // returns without flushing.
    const int status = runCommand(*command, arguments.mid(1));
    FOut.flush();
    FErr.flush();
    return status;
}

int AdminTool::runCommand(const AdminCommand& command, const QStringList& arguments)
{
    // Built before parsing so that every usage error below can repeat it.
    const QString help = AdminHelp::commandHelp(command);
    QCommandLineParser parser;
    parser.addOptions(command.allOptions());
    // QCommandLineParser takes the first element for the program name, so one is put in front of
    // the command's arguments.
    const bool parsed = parser.parse(QStringList {QStringLiteral("vigilo-admin")} + arguments);
    // Help wins over anything else on the line, as it does in most tools.
    if (parser.isSet(AdminCommand::HelpOption.names().constLast())) {
        FOut << help;
        return 0;
    }
    if (!parsed)
        return usage(parser.errorText(), help);
    QStringList positional = parser.positionalArguments();
    const qsizetype expected = command.arguments.size();
    // A command that takes a connection accepts one positional argument more than it defines, the
    // CONNECTION in front. Example: with one defined argument, 2 positionals mean CONNECTION FILE
    // and 1 means FILE alone, while 0 or 3 are usage errors.
    const bool connectionGiven = command.takesConnection() && positional.size() == expected + 1;
    if (positional.size() != expected && !connectionGiven)
        return usage(AdminHelp::argumentsExpected(command), help);
    DbConnection connection;
    AdminCall call {parser, positional, connection, FOut, FErr};
    // The check runs before configure(), so call.arguments may still begin with CONNECTION, and no
    // database is set up or open yet.
    if (command.check) {
        const QString problem = command.check(call);
        if (!problem.isEmpty())
            return usage(problem, help);
    }
    if (command.takesConnection()) {
        const QString iniFile = parser.value(AdminCommand::IniOption.names().constFirst());
        // A non-zero status means configure() has already told why.
        if (const int status = configure(connection, call.arguments, connectionGiven, iniFile, help))
            return status;
        // The connection and a file cannot both come from the one standard input. This is checked
        // after configure() so that the indexes match the command's own arguments.
        if (FConnectionFromInput && argumentReadsInput(command, call.arguments))
            return usage(
                QStringLiteral("standard input gives either the connection or the file, not both"), help);
    }
    try {
        // Open throws AdminFailure when the database holds no inventory; that failure and the
        // command's own exceptions end with status 1 below.
        Open(connection, command);
        return command.run(call);
    } catch (const std::exception& e) {
        // A database, file or report error, or the command's own: its text says what failed.
        return fail(QString::fromUtf8(e.what()));
    }
}

int AdminTool::usage(const QString& problem, const QString& help)
{
    // The help follows the problem after a blank line.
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

int AdminTool::configure(DbConnection& connection, QStringList& positional, bool given,
    const QString& iniFile, const QString& help)
{
    // Reset on every call, so a value left from an earlier call cannot refuse an argument that
    // reads "-".
    FConnectionFromInput = false;
    // Without CONNECTION, --ini is tried first, then VIGILO_CONNECTION, then the programs'
    // settings file. The first one present is used, and a failure of --ini does not fall through
    // to the others.
    if (!given) {
        if (!iniFile.isEmpty())
            return configureFromSettings(connection, iniFile);
        // Trimmed, so a variable holding only spaces counts as unset; a value is read like a
        // CONNECTION argument, either a path or a connection string.
        const QString variable = qEnvironmentVariable(qPrintable(ConnectionVariable)).trimmed();
        if (!variable.isEmpty()) {
            connection.setConnectionString(connectionStringFor(variable));
            // A relative file in a connection string is then taken from the working folder, as a
            // plain path already was.
            connection.setBaseFolder(QDir::currentPath());
            return 0;
        }
        const QString settings = programsSettingsFile();
        if (!QFileInfo::exists(settings))
            return usage(
                QStringLiteral("no CONNECTION given, %1 is not set, and there is no settings file %2")
                    .arg(ConnectionVariable, settings),
                help);
        return configureFromSettings(connection, settings);
    }
    // CONNECTION and --ini together are refused rather than one of them being chosen.
    if (!iniFile.isEmpty())
        return usage(QStringLiteral("give either a CONNECTION or --ini FILE, not both"), help);
    // takeFirst removes CONNECTION from call.arguments, so the command sees only its own
    // arguments.
    QString argument = positional.takeFirst();
    if (argument == QLatin1String("-")) {
        QFile input;
        if (!input.open(stdin, QIODevice::ReadOnly))
            return fail(QStringLiteral("Cannot read the connection from standard input: %1")
                            .arg(input.errorString()));
        // At most one byte more than the limit is read, line end included, so an over-long line is
        // refused instead of being cut. Example: 5000 bytes on one line give 4097 read, which is
        // over 4096.
        const QByteArray line = input.readLine(MaxConnectionLength + 1);
        if (line.size() > MaxConnectionLength)
            return fail(QStringLiteral("The connection on standard input is longer than %1 characters")
                            .arg(MaxConnectionLength));
        // Trimming drops the line end and spaces; a blank line leaves nothing and is refused with
        // status 1.
        argument = QString::fromUtf8(line).trimmed();
        if (argument.isEmpty())
            return fail(QStringLiteral("Standard input gave no connection (a path or a connection string)"));
        FConnectionFromInput = true;
    } else if (holdsPassword(argument)) {
        FErr << "vigilo-admin: warning: a password on the command line is seen by every user of this "
                "machine (ps); give the connection on standard input (\"-\"), in "
             << ConnectionVariable
             << " or in the settings file (--ini FILE), or leave the password out and set PGPASSWORD\n";
        FErr.flush();
    }
    connection.setConnectionString(connectionStringFor(argument));
    connection.setBaseFolder(QDir::currentPath());
    return 0;
}

int AdminTool::configureFromSettings(DbConnection& connection, const QString& file)
{
    // Made absolute so that its folder can serve as the base folder below, even when file was
    // given relative.
    const QString path = QFileInfo(file).absoluteFilePath();
    try {
        // readServerLogin throws SettingsError for a file it cannot use; that error is reported
        // below with status 1.
        const ConnectionSettings::ServerLogin login = ConnectionSettings::readServerLogin(IniStore(path));
        // The programs' credentials go with the string, in this process only.
        ConnectionString cs(login.connectionString);
        // With nativeLogin, the file's user name and password are left out of the string.
        // Otherwise a non-empty one is set as User ID or Password, in place of any already in the
        // string.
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

void AdminTool::Open(DbConnection& connection, const AdminCommand& command)
{
    using Database = AdminCommand::Database;
    // Only the two inventory kinds are opened here. Any other kind, such as Configured, leaves the
    // connection closed for the command to open itself.
    if (command.database != Database::ReadInventory && command.database != Database::WriteInventory)
        return;
    if (command.database == Database::ReadInventory)
        connection.openReadOnly();
    else
        connection.open();
    // Opening succeeds on a database without the tables, so they are looked for separately; the
    // command's untouched text, when set, follows after a semicolon.
    if (!Inventory::exists(connection))
        throw AdminFailure(connection.describe()
            + QStringLiteral(" holds no inventory (tables AssetList and AddInfo)")
            + (command.untouched.isEmpty() ? QString() : QStringLiteral("; ") + command.untouched));
}
