// vigilo-admin report: the asset report of one note type as a PDF file.
#include "client/report/TPrintForm.h"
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
    = QStringLiteral("Usage: vigilo-admin report CONNECTION TYPE FILE.pdf\n"
                     "\n"
                     "Writes the asset report of every note of type TYPE, with its device's name, site and\n"
                     "IP address, to the PDF file FILE.pdf: the report the client prints, page for page.\n"
                     "A type without notes gives one page with the headings. The file is replaced only\n"
                     "when the whole report has been written. Needs no display, so it can run from cron.\n"
                     "\n"
                     "CONNECTION is the path of an existing SQLite inventory or a connection string\n"
                     "(anything with \"=\" in it), as for \"vigilo-admin init\". TYPE is matched exactly,\n"
                     "for example \"Phone\" or \"Owner's phone\".\n"
                     "\n"
                     "Example:\n"
                     "  vigilo-admin report /srv/vigilo/inventory.db Phone /srv/reports/phones.pdf\n"
                     "\n"
                     "Exit status: 0 written, 1 the database or the file failed, 2 wrong usage.\n");

int Report(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, ReportHelp))
        return 0;
    if (arguments.size() != 3)
        return tool.usage(QStringLiteral("report takes a CONNECTION, a TYPE and a FILE"), ReportHelp);
    const QString& type = arguments[1];
    const QString file = QFileInfo(arguments[2]).absoluteFilePath();
    DbConnection connection;
    AdminTool::Configure(connection, arguments[0]);
    try {
        connection.open();
        if (!Inventory::exists(connection))
            return tool.fail(connection.describe()
                + QStringLiteral(" holds no inventory (tables AssetList and AddInfo); nothing was written"));
        TPrintForm form;
        form.Open(connection, Inventory::selectReport(type));
        const BandedReport::Result result = form.WritePdf(file);
        const int notes = result.rows;
        tool.out() << "Wrote " << result.pages << (result.pages == 1 ? " page" : " pages") << " with "
                   << notes << (notes == 1 ? " note" : " notes") << " of type \"" << type << "\" to "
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
        QStringLiteral("report CONNECTION TYPE FILE.pdf\n"
                       "                  write the asset report of the notes of one type as PDF"),
        ReportHelp, Report};
    command.needsFonts = true;
    return command;
}
