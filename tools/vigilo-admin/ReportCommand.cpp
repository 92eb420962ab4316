// vigilo-admin report: the asset report of one note type as a PDF file.
#include "reports/AssetReport.h"
#include "common/Counted.h"
#include "common/Inventory.h"
#include "platform/db/DbConnection.h"
#include "platform/report/ReportError.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminTool.h"

#include <QDir>
#include <QFileInfo>

namespace
{

const QString ReportHelp
    = QStringLiteral("Usage: vigilo-admin report [CONNECTION | --ini FILE] TYPE FILE.pdf\n"
                     "\n"
                     "Writes the asset report of every note of type TYPE, with its device's name, site and\n"
                     "IP address, to the PDF file FILE.pdf: the report the client prints, page for page.\n"
                     "A type without notes gives one page with the headings. The file is replaced only\n"
                     "when the whole report has been written. Needs no display, so it can run from cron.\n"
                     "\n"
                     "TYPE is matched exactly, for example \"Phone\" or \"Owner's phone\".\n"
                     "\n"
                     "Example:\n"
                     "  vigilo-admin report /srv/vigilo/inventory.db Phone /srv/reports/phones.pdf\n"
                     "\n")
    + AdminTool::ConnectionHelp()
    + QStringLiteral("\n"
                     "Exit status: 0 written, 1 the database or the file failed, 2 wrong usage.\n");

int Report(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, ReportHelp))
        return 0;
    if (arguments.size() != 2 && arguments.size() != 3)
        return tool.usage(
            QStringLiteral("report takes a TYPE and a FILE, after a CONNECTION or none"), ReportHelp);
    DbConnection connection;
    QStringList positional = arguments;
    if (const int status = tool.configure(connection, positional, 2, ReportHelp))
        return status;
    const QString& type = positional[0];
    const QString file = QFileInfo(positional[1]).absoluteFilePath();
    try {
        connection.openReadOnly();
        if (!Inventory::exists(connection))
            return tool.fail(connection.describe()
                + QStringLiteral(" holds no inventory (tables AssetList and AddInfo); nothing was written"));
        AssetReport form;
        form.Open(connection, Inventory::selectReport(type));
        const BandedReport::Result result = form.WritePdf(file);
        const int notes = result.rows;
        tool.out() << "Wrote " << Counted(result.pages, QStringLiteral("page")) << " with "
                   << Counted(notes, QStringLiteral("note")) << " of type \"" << type << "\" to "
                   << QDir::toNativeSeparators(file) << ".\n";
        return 0;
    } catch (const std::runtime_error& e) {
        // A database or a report error: its text says what failed.
        return tool.fail(QString::fromUtf8(e.what()));
    }
}

} // namespace

AdminCommand ReportCommand()
{
    AdminCommand command {QStringLiteral("report"),
        QStringLiteral("report [CONNECTION] TYPE FILE.pdf\n"
                       "                  write the asset report of the notes of one type as PDF"),
        ReportHelp, Report};
    command.needsFonts = true;
    return command;
}
