// vigilo-admin export: every device of the inventory as a CSV file.
#include "text/Counted.h"
#include "inventory/DeviceExport.h"
#include "platform/db/DbConnection.h"
#include "platform/files/AtomicFile.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminFailure.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace
{

const QString SafeOption = QStringLiteral("safe-for-spreadsheets");

// Builds the whole CSV in memory before writing anything, so a database failure leaves no partial
// output.
int Export(AdminCall& call)
{
    const QString& target = call.arguments[0];
    // The connection is already open read-only through AdminTool::Open; the flag asks
    // ExportDevices to mark values a spreadsheet would take for formulas.
    const QByteArray csv = ExportDevices(call.connection, call.parser.isSet(SafeOption));
    if (target == QLatin1String("-")) {
        try {
            // Written as raw bytes to the file descriptor rather than through call.out, and no
            // report follows, so standard output holds only the CSV.
            writeAll(STDOUT_FILENO, csv);
        } catch (const FileWriteError& e) {
            throw AdminFailure(QStringLiteral("Cannot write to standard output: %1").arg(e.reason()));
        }
        return 0;
    }
    // Made absolute so that the report names the full path of the file written.
    const QString file = QFileInfo(target).absoluteFilePath();
    try {
        // writeFileAtomically replaces the file only once the whole content is written; 0644 lets
        // the owner write it and everyone read it.
        writeFileAtomically(file, csv, 0644);
    } catch (const FileWriteError& e) {
        throw AdminFailure(QStringLiteral("Cannot write \"%1\": %2").arg(target, e.reason()));
    }
    // The device count is the number of CRLF line ends less one for the header line. Example: a
    // header and 3 devices end with 4 CRLF, giving 3.
    call.out << "Wrote " << counted(csv.count("\r\n") - 1, QStringLiteral("device")) << " to "
             << QDir::toNativeSeparators(file) << ".\n";
    return 0;
}

} // namespace

AdminCommand exportCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("export");
    command.summary = QStringLiteral("write every device to a CSV file (\"-\": standard output)");
    command.description = QStringLiteral(
        "Writes every device of the inventory to FILE.csv: CSV as spreadsheets read it, UTF-8, one\n"
        "header line, then one line per device with the columns\n"
        "  IPAddress,DeviceName,SiteName,Role,ServiceProgram,Parametres,PingInterval,AcceptSlow,\n"
        "  LastPing,PingedAt,NextPing\n"
        "the last three the server's ping times in local time (2026-03-01T14:05:00), empty when never\n"
        "set. \"vigilo-admin import\" reads the file back. The file is replaced only when it is whole.\n"
        "The inventory is only read: a user who may read its file and folder can export it.\n"
        "\n"
        "Values are written as they are. A spreadsheet program takes a value that begins with =, +,\n"
        "-, @, a tab or a carriage return for a formula and may run it: --safe-for-spreadsheets\n"
        "keeps it from doing so.\n");
    command.arguments
        = {{QStringLiteral("FILE.csv"), QStringLiteral("the file to write, \"-\" for standard output")}};
    command.options = {{SafeOption,
        QStringLiteral("put an apostrophe before such values, so that a spreadsheet\n"
                       "shows them as text; for a file to open in a spreadsheet, not\n"
                       "for one to import again")}};
    command.database = AdminCommand::Database::ReadInventory;
    command.done = QStringLiteral("written");
    command.failed = QStringLiteral("the database or the file failed");
    command.run = Export;
    return command;
}
