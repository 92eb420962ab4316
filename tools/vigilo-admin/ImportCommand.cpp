// vigilo-admin import: devices from a CSV file, all of them or none.
#include "common/Counted.h"
#include "common/DayCount.h"
#include "common/DeviceImport.h"
#include "common/Inventory.h"
#include "common/UserNames.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "platform/files/InputFile.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminTool.h"

#include <QFile>

namespace
{

const QString ImportHelp
    = QStringLiteral(
          "Usage: vigilo-admin import [CONNECTION | --ini FILE] FILE.csv [--update] [--dry-run]\n"
          "\n"
          "Adds the devices of FILE.csv (\"-\" for standard input) to the inventory, all of them or,\n"
          "when anything is wrong, none: each problem is listed with its line and column.\n"
          "\n"
          "The file is CSV in UTF-8 as spreadsheets write it. Its header line names the columns, in\n"
          "any order: IPAddress and DeviceName are required; SiteName, Role, ServiceProgram,\n"
          "Parametres, PingInterval (seconds, 0: not pinged) and AcceptSlow (0 or 1) are optional;\n"
          "LastPing, PingedAt and NextPing (as \"vigilo-admin export\" writes them) are not read. The\n"
          "values are checked as the edit dialog checks them; a blank text is stored as no value (NULL).\n"
          "The separator is a comma, a semicolon or a tab, whichever the header is written with. Empty\n"
          "columns after the last named one and lines of empty cells are passed over. A line may hold\n"
          "at most 64 KiB; reading stops at the first byte that is not UTF-8 text. FILE is a regular\n"
          "file (or \"-\"); a workbook (.xlsx, .ods) must first be saved as CSV. At most 50 problems\n"
          "are listed, and how many more there are.\n"
          "\n"
          "An address that the inventory or another line of the file has already is refused.\n"
          "  --update   update the device that has the address instead: the columns the file names\n"
          "             are written, the others stay as they are\n"
          "  --dry-run  check the file and tell what would be done, without writing anything\n"
          "\n"
          "The devices are stamped as created and modified by the connection's User ID, else the\n"
          "user running the command.\n"
          "\n")
    + AdminTool::ConnectionHelp()
    + QStringLiteral(
        "\n"
        "Exit status: 0 imported (or, with --dry-run, importable), 1 refused or failed, 2 wrong usage.\n");

QString StampUser(const QString& connectionString)
{
    const QString user = ConnectionString(connectionString).value(QStringLiteral("User ID"));
    return user.isEmpty() ? UserNames::Current() : user;
}

int Import(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, ImportHelp))
        return 0;
    QStringList positional = arguments;
    const bool updating = positional.removeAll(QStringLiteral("--update")) > 0;
    const bool dryRun = positional.removeAll(QStringLiteral("--dry-run")) > 0;
    if ((positional.size() != 1 && positional.size() != 2)
        || positional.last().startsWith(QLatin1String("--")))
        return tool.usage(
            QStringLiteral("import takes a FILE, after a CONNECTION or none, then --update or --dry-run"),
            ImportHelp);
    DbConnection connection;
    if (const int status = tool.configure(connection, positional, 1, ImportHelp))
        return status;
    const QString& source = positional[0];
    if (tool.connectionFromInput() && source == QLatin1String("-"))
        return tool.usage(
            QStringLiteral("standard input gives either the connection or the file, not both"), ImportHelp);
    try {
        QFile file;
        const QString unreadable = OpenInputFile(file, source);
        if (!unreadable.isEmpty())
            return tool.fail(unreadable);
        connection.open();
        if (!Inventory::exists(connection))
            return tool.fail(
                connection.describe() + QStringLiteral(" holds no inventory (tables AssetList and AddInfo)"));
        DeviceImport import(connection, file, updating);
        if (!import.problems().isEmpty()) {
            tool.err() << "vigilo-admin: " << source << " was not imported; nothing was written:\n";
            for (const QString& line : import.problemsText().split(u'\n'))
                tool.err() << "  " << line << "\n";
            return 1;
        }
        if (dryRun) {
            tool.out() << "Would add " << Counted(import.added(), QStringLiteral("device")) << " and update "
                       << import.updated() << "; nothing was written (--dry-run).\n";
            return 0;
        }
        import.apply(StampUser(connection.connectionString()), NowDayCount());
        tool.out() << "Added " << Counted(import.added(), QStringLiteral("device")) << " and updated "
                   << import.updated() << ".\n";
        return 0;
    } catch (const std::runtime_error& e) {
        return tool.fail(QString::fromUtf8(e.what()));
    }
}

} // namespace

AdminCommand ImportCommand()
{
    return {QStringLiteral("import"),
        QStringLiteral("import [CONNECTION] FILE.csv [--update] [--dry-run]\n"
                       "                  add (or update) devices from a CSV file, all or none"),
        ImportHelp, Import};
}
