// vigilo-admin import: devices from a CSV file, all of them or none.
#include "text/Counted.h"
#include "inventory/DayCount.h"
#include "inventory/DeviceImport.h"
#include "platform/db/DbConnection.h"
#include "platform/files/InputFile.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminFailure.h"
#include "tools/vigilo-admin/AdminStamp.h"

#include <QFile>

namespace
{

const QString UpdateOption = QStringLiteral("update");
const QString DryRunOption = QStringLiteral("dry-run");

// The whole file is read and checked when DeviceImport is built, and only apply() writes. The
// command ends one of three ways: problems listed with status 1, a dry-run report, or every row
// written.
int import(AdminCall& call)
{
    const QString& source = call.arguments[0];
    QFile file;
    // openInputFile answers an empty text on success, else the reason, which ends the command with
    // status 1.
    const QString unreadable = openInputFile(file, source);
    if (!unreadable.isEmpty())
        throw AdminFailure(unreadable);
    // The constructor reads and checks every row against the open connection; with --update, an
    // address already known becomes an update instead of a problem.
    DeviceImport import(call.connection, file, call.parser.isSet(UpdateOption));
    // Any problem refuses the whole file before apply() is reached, which keeps the import all or
    // none.
    if (!import.problems().isEmpty()) {
        call.err << "vigilo-admin: " << source << " was not imported; nothing was written:\n";
        // Each line of the problems text is indented on err under the heading line.
        for (const QString& line : import.problemsText().split(u'\n'))
            call.err << "  " << line << "\n";
        return 1;
    }
    // --dry-run stops after the checks, reporting the counts the import would give, with status 0.
    if (call.parser.isSet(DryRunOption)) {
        call.out << "Would add " << counted(import.added(), QStringLiteral("device")) << " and update "
                 << import.updated() << "; nothing was written (--dry-run).\n";
        return 0;
    }
    import.apply(adminStampUser(call.connection), nowDayCount());
    // The counts are read again after apply(), from the same DeviceImport that counted them during
    // the checks.
    call.out << "Added " << counted(import.added(), QStringLiteral("device")) << " and updated "
             << import.updated() << ".\n";
    return 0;
}

} // namespace

AdminCommand importCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("import");
    command.summary = QStringLiteral("add (or update) devices from a CSV file, all or none");
    command.description = QStringLiteral(
        "Adds the devices of FILE.csv to the inventory, all of them or, when anything is wrong, none:\n"
        "each problem is listed with its line and column.\n"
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
        "An address that the inventory or another line of the file has already is refused, unless\n"
        "--update is given.\n"
        "\n"
        "The devices are stamped as created and modified by the connection's User ID, else the\n"
        "user running the command.\n");
    // The third value marks FILE.csv as reading standard input when given "-", which lets
    // AdminTool refuse a connection also read from "-".
    command.arguments
        = {{QStringLiteral("FILE.csv"), QStringLiteral("the file to read, \"-\" for standard input"), true}};
    command.options = {
        {UpdateOption,
            QStringLiteral("update the device that has the address instead: the columns the file names\n"
                           "are written, the others stay as they are")},
        {DryRunOption,
            QStringLiteral("check the file and tell what would be done, without writing anything")},
    };
    // WriteInventory: AdminTool opens the connection for writing and refuses it when the inventory
    // tables are missing, before import runs.
    command.database = AdminCommand::Database::WriteInventory;
    command.done = QStringLiteral("imported (or, with --dry-run, importable)");
    command.failed = QStringLiteral("refused or failed");
    command.run = import;
    return command;
}
