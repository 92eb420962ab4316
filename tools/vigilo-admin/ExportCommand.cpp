// vigilo-admin export: every device of the inventory as a CSV file.
#include "common/DeviceExport.h"
#include "common/Inventory.h"
#include "platform/db/DbConnection.h"
#include "platform/files/AtomicFile.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminTool.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace
{

const QString ExportHelp = QStringLiteral(
    "Usage: vigilo-admin export CONNECTION FILE.csv [--safe-for-spreadsheets]\n"
    "\n"
    "Writes every device of the inventory to FILE.csv (\"-\" for standard output): CSV as\n"
    "spreadsheets read it, UTF-8, one header line, then one line per device with the columns\n"
    "  IPAddress,DeviceName,SiteName,Role,ServiceProgram,Parametres,PingInterval,AcceptSlow,\n"
    "  LastPing,PingedAt,NextPing\n"
    "the last three the server's ping times in local time (2026-03-01T14:05:00), empty when never\n"
    "set. \"vigilo-admin import\" reads the file back. The file is replaced only when it is whole.\n"
    "\n"
    "Values are written as they are. A spreadsheet program takes a value that begins with =, +,\n"
    "-, @, a tab or a carriage return for a formula and may run it:\n"
    "  --safe-for-spreadsheets  put an apostrophe before such values, so that a spreadsheet\n"
    "                           shows them as text; for a file to open in a spreadsheet, not\n"
    "                           for one to import again\n"
    "\n"
    "CONNECTION is the path of an existing SQLite inventory or a connection string, as for\n"
    "\"vigilo-admin init\".\n"
    "\n"
    "Exit status: 0 written, 1 the database or the file failed, 2 wrong usage.\n");

int Export(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, ExportHelp))
        return 0;
    QStringList positional = arguments;
    const bool safe = positional.removeAll(QStringLiteral("--safe-for-spreadsheets")) > 0;
    if (positional.size() != 2)
        return tool.usage(
            QStringLiteral("export takes a CONNECTION and a FILE, then --safe-for-spreadsheets"), ExportHelp);
    DbConnection connection;
    AdminTool::Configure(connection, positional[0]);
    try {
        connection.open();
        if (!Inventory::exists(connection))
            return tool.fail(
                connection.describe() + QStringLiteral(" holds no inventory (tables AssetList and AddInfo)"));
        const QByteArray csv = ExportDevices(connection, safe);
        if (positional[1] == QLatin1String("-")) {
            QFile standardOutput;
            if (!standardOutput.open(stdout, QIODevice::WriteOnly) || standardOutput.write(csv) != csv.size())
                return tool.fail(QStringLiteral("Cannot write to standard output"));
            return 0;
        }
        const QString file = QFileInfo(positional[1]).absoluteFilePath();
        WriteFileAtomically(file, csv, 0644);
        tool.out() << "Wrote " << csv.count("\r\n") - 1 << " devices to " << QDir::toNativeSeparators(file)
                   << ".\n";
        return 0;
    } catch (const FileWriteError& e) {
        return tool.fail(QStringLiteral("Cannot write \"%1\": %2").arg(positional[1], e.reason()));
    } catch (const std::runtime_error& e) {
        return tool.fail(QString::fromUtf8(e.what()));
    }
}

} // namespace

AdminCommand ExportCommand()
{
    return {QStringLiteral("export"),
        QStringLiteral("export CONNECTION FILE.csv [--safe-for-spreadsheets]\n"
                       "                  write every device to a CSV file (\"-\": standard output)"),
        ExportHelp, Export};
}
