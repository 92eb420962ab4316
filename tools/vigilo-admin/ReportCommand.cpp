// vigilo-admin report: the asset report of one note type as a PDF file.
#include "text/Counted.h"
#include "inventory/Inventory.h"
#include "platform/db/DbConnection.h"
#include "reports/AssetReport.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"

#include <QDir>
#include <QFileInfo>

namespace
{

// Runs the "report" command. It resolves FILE.pdf to an absolute path, opens an AssetReport on the
// query Inventory::selectReport builds for the note type, and writes the PDF. It then prints the
// page and row counts from the result, with the path in the platform's native separators.
// `reportCommand` asks for a read-only inventory and sets needsFonts. main checks that flag before
// creating the application, and it starts a QGuiApplication on the offscreen platform instead of a
// QCoreApplication.
int report(AdminCall& call)
{
    const QString& type = call.arguments[0];
    // The path is made absolute before writing, so the message names the file written, whatever
    // the working directory.
    const QString file = QFileInfo(call.arguments[1]).absoluteFilePath();
    AssetReport report;
    // Open has to come before writePdf, which uses the rows it selected.
    report.Open(call.connection, Inventory::selectReport(type));
    const BandedReport::Result result = report.writePdf(file);
    call.out << "Wrote " << counted(result.pages, QStringLiteral("page")) << " with "
             << counted(result.rows, QStringLiteral("note")) << " of type \"" << type << "\" to "
             << QDir::toNativeSeparators(file) << ".\n";
    return 0;
}

} // namespace

AdminCommand reportCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("report");
    command.summary = QStringLiteral("write the asset report of the notes of one type as PDF");
    command.description = QStringLiteral(
        "Writes the asset report of every note of type TYPE, with its device's name, site and\n"
        "IP address, to the PDF file FILE.pdf: the report the client prints, page for page.\n"
        "A type without notes gives one page with the headings. The file is replaced only\n"
        "when the whole report has been written. Needs no display, so it can run from cron.\n"
        "\n"
        "Example:\n"
        "  vigilo-admin report /srv/vigilo/inventory.db Phone /srv/reports/phones.pdf\n");
    command.arguments = {
        {QStringLiteral("TYPE"),
            QStringLiteral("the note type, matched exactly: \"Phone\", \"Owner's phone\"")},
        {QStringLiteral("FILE.pdf"), QStringLiteral("the file to write")},
    };
    command.database = AdminCommand::Database::ReadInventory;
    command.untouched = QStringLiteral("nothing was written");
    command.done = QStringLiteral("written");
    command.failed = QStringLiteral("the database or the file failed");
    command.run = report;
    // main reads this flag before any other work, because the application type cannot change once
    // it is created.
    command.needsFonts = true;
    return command;
}
