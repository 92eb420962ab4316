// vigilo-admin export: every device of the inventory as a CSV file.
#include "common/Counted.h"
#include "common/DeviceExport.h"
#include "common/Inventory.h"
#include "platform/db/DbConnection.h"
#include "platform/files/AtomicFile.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminTool.h"

#include <QDir>
#include <QFileInfo>

#include <unistd.h>

namespace
{

const QString ExportHelp
    = QStringLiteral(
          "Usage: vigilo-admin export [CONNECTION | --ini FILE] FILE.csv [--safe-for-spreadsheets]\n"
          "\n"
          "Writes every device of the inventory to FILE.csv (\"-\" for standard output): CSV as\n"
          "spreadsheets read it, UTF-8, one header line, then one line per device with the columns\n"
          "  IPAddress,DeviceName,SiteName,Role,ServiceProgram,Parametres,PingInterval,AcceptSlow,\n"
          "  LastPing,PingedAt,NextPing\n"
          "the last three the server's ping times in local time (2026-03-01T14:05:00), empty when never\n"
          "set. \"vigilo-admin import\" reads the file back. The file is replaced only when it is whole.\n"
          "The inventory is only read: a user who may read its file and folder can export it.\n"
          "\n"
          "Values are written as they are. A spreadsheet program takes a value that begins with =, +,\n"
          "-, @, a tab or a carriage return for a formula and may run it:\n"
          "  --safe-for-spreadsheets  put an apostrophe before such values, so that a spreadsheet\n"
          "                           shows them as text; for a file to open in a spreadsheet, not\n"
          "                           for one to import again\n"
          "\n")
    + AdminTool::ConnectionHelp()
    + QStringLiteral("\n"
                     "Exit status: 0 written, 1 the database or the file failed, 2 wrong usage.\n");

int Export(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, ExportHelp))
        return 0;
    QStringList positional = arguments;
    const bool safe = positional.removeAll(QStringLiteral("--safe-for-spreadsheets")) > 0;
    if (positional.size() != 1 && positional.size() != 2)
        return tool.usage(
            QStringLiteral("export takes a FILE, after a CONNECTION or none, then --safe-for-spreadsheets"),
            ExportHelp);
    DbConnection connection;
    if (const int status = tool.configure(connection, positional, 1, ExportHelp))
        return status;
    const QString& target = positional[0];
    try {
        connection.openReadOnly();
        if (!Inventory::exists(connection))
            return tool.fail(
                connection.describe() + QStringLiteral(" holds no inventory (tables AssetList and AddInfo)"));
        const QByteArray csv = ExportDevices(connection, safe);
        if (target == QLatin1String("-")) {
            try {
                WriteAll(STDOUT_FILENO, csv);
            } catch (const FileWriteError& e) {
                return tool.fail(QStringLiteral("Cannot write to standard output: %1").arg(e.reason()));
            }
            return 0;
        }
        const QString file = QFileInfo(target).absoluteFilePath();
        WriteFileAtomically(file, csv, 0644);
        tool.out() << "Wrote " << Counted(csv.count("\r\n") - 1, QStringLiteral("device")) << " to "
                   << QDir::toNativeSeparators(file) << ".\n";
        return 0;
    } catch (const FileWriteError& e) {
        return tool.fail(QStringLiteral("Cannot write \"%1\": %2").arg(target, e.reason()));
    } catch (const std::runtime_error& e) {
        return tool.fail(QString::fromUtf8(e.what()));
    }
}

} // namespace

AdminCommand ExportCommand()
{
    return {QStringLiteral("export"),
        QStringLiteral("export [CONNECTION] FILE.csv [--safe-for-spreadsheets]\n"
                       "                  write every device to a CSV file (\"-\": standard output)"),
        ExportHelp, Export};
}
