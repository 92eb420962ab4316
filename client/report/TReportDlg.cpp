/*
 * Lets the user pick a report view, shows its rows in a grid, and prints, previews or saves them
 * as PDF. run builds the dialog, points FReportQuery at the connection, fills the combo with the
 * report names and opens the first view before exec. Each output builds a fresh TPrintForm that
 * reads the same statement and values again through that connection. A process-wide asker can
 * replace the file dialog that picks the PDF name.
 */
#include "client/report/TReportDlg.h"

#include "ui_TReportDlg.h"

#include "client/report/TPrintForm.h"
#include "client/report/TReportProgress.h"
#include "inventory/Inventory.h"
#include "framework/app/FileDialog.h"
#include "framework/app/MessageBox.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportOutput.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{

// Shared by every dialog. When it is empty, askSaveFile shows the file dialog instead.
// setSaveFileAsker swaps it.
TReportDlg::SaveFileAsker FileAsker;

// A type name made fit for a file name: no folder separators, no leading dot.
QString fileNameFor(const QString& type)
{
    QString name = type.trimmed();
    // Folder separators and control characters are replaced in place, so the name cannot point
    // into another folder.
    for (QChar& c : name)
        if (c == QLatin1Char('/') || c == QLatin1Char('\\') || c.category() == QChar::Other_Control)
            c = QLatin1Char('_');
    // Example: "./x" became "._x" above, and drops its leading dot here to give "_x".
    while (name.startsWith(QLatin1Char('.')))
        name.remove(0, 1);
    // A blank or all-dots type leaves an empty name, which falls back to the bare title plus .pdf.
    return (name.isEmpty() ? TPrintForm::ReportTitle : TPrintForm::ReportTitle + QStringLiteral(" - ") + name)
        + QStringLiteral(".pdf");
}

} // namespace

TReportDlg::TReportDlg(QWidget* parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TReportDlg>())
{
    FUi->setupUi(this);
    // The grid shows the dialog's own query member, so each later statement change reaches the
    // grid through it.
    FUi->DBGrid1->setDataSet(&FReportQuery);
    FUi->DBGrid1->setColumns({
        {QStringLiteral("Name"), QStringLiteral("Type"), 101},
        {QStringLiteral("Content"), QStringLiteral("Information"), 181},
        {QStringLiteral("DeviceName"), QStringLiteral("DeviceName"), 174},
        {QStringLiteral("SiteName"), QStringLiteral("SiteName"), 225},
        {QStringLiteral("IPAddress"), QStringLiteral("IPAddress"), 0},
    });
    // Every choice in the list re-reads the view, the same one again included.
    connect(FUi->ViewCombo, &QComboBox::activated, this, [this] { ViewComboCloseUp(); });
    connect(FUi->PrintButton, &QPushButton::clicked, this, [this] { PrintButtonClick(); });
    connect(FUi->PreviewButton, &QPushButton::clicked, this, [this] { PreviewButtonClick(); });
    connect(FUi->SavePdfButton, &QPushButton::clicked, this, [this] { savePdfButtonClick(); });
    connect(FUi->CloseButton, &QPushButton::clicked, this, &QDialog::accept);
}

TReportDlg::~TReportDlg() = default;

void TReportDlg::run(QWidget* parent, DbConnection& connection)
{
    TReportDlg dialog(parent);
    dialog.setConnection(connection);
    dialog.fillViews();
    // With no report names the combo stays empty and FReportQuery never gets a statement, which
    // hasNotes then reports.
    if (dialog.FUi->ViewCombo->count() > 0) {
        dialog.FUi->ViewCombo->setCurrentIndex(0);
        // setCurrentIndex does not emit activated, so the first view is opened by calling the
        // handler directly.
        dialog.ViewComboCloseUp();
    }
    dialog.exec();
}

void TReportDlg::setConnection(DbConnection& connection)
{
    FReportQuery.setConnection(&connection);
}

void TReportDlg::fillViews()
{
    // A separate query on the same connection, so reading the names leaves FReportQuery untouched.
    DbQuery names(FReportQuery.connection());
    names.setStatement(Inventory::selectReportNames());
    names.open();
    for (int row = 0; row < names.recordCount(); ++row)
        FUi->ViewCombo->addItem(names.rowValue(row, 0).toString());
}

void TReportDlg::ViewComboCloseUp()
{
    FReportQuery.close();
    FReportQuery.setStatement(Inventory::selectReport(FUi->ViewCombo->currentText()));
    FReportQuery.open();
}

bool TReportDlg::hasNotes()
{
    // The statement stays empty only when no view was ever opened, that is, when fillViews found
    // no report names.
    if (!FReportQuery.sql().isEmpty())
        return true;
    MessageBox::information(QStringLiteral("There are no notes to report. Add a note to a device in its edit "
                                           "dialog (Record > Edit, then +)."),
        this);
    return false;
}

void TReportDlg::PrintButtonClick()
{
    if (!hasNotes())
        return;
    // Checked before the form is built, so a missing printer costs no database read.
    if (!ReportOutput::hasDefaultPrinter()) {
        MessageBox::warning(
            QStringLiteral("No printer is set up, so nothing was printed. Set up a printer in "
                           "the desktop's printer settings, or use \"Save as PDF...\"."),
            this);
        return;
    }
    TPrintForm form;
    openPrintForm(form);
    // The progress object lives until print returns, so its callback stays valid for the whole
    // run.
    TReportProgress progress(this, QStringLiteral("Printing the report..."));
    form.print(progress.callback());
}

void TReportDlg::PreviewButtonClick()
{
    if (!hasNotes())
        return;
    TPrintForm form;
    openPrintForm(form);
    TReportProgress progress(this, QStringLiteral("Preparing the preview..."));
    form.preview(this, progress.callback());
}

void TReportDlg::savePdfButtonClick()
{
    if (!hasNotes())
        return;
    // The suggestion follows the chosen view: view "A/B" gives the title, " - A_B" and ".pdf".
    const QString file = askSaveFile(fileNameFor(FUi->ViewCombo->currentText()));
    // An empty answer means the user cancelled, so nothing is opened or written.
    if (file.isEmpty())
        return;
    TPrintForm form;
    openPrintForm(form);
    TReportProgress progress(this, QStringLiteral("Writing the report..."));
    try {
        // A cancelled write gets no success message. Only ReportError is caught and shown here.
        if (!form.writePdf(file, progress.callback()).cancelled)
            MessageBox::information(
                QStringLiteral("Saved the report to %1.").arg(QDir::toNativeSeparators(file)), this);
    } catch (const ReportError& e) {
        MessageBox::error(e.message(), this);
    }
}

void TReportDlg::openPrintForm(TPrintForm& form)
{
    // The report reads the view again, through the same connection, at the moment of printing.
    DbConnection* connection = FReportQuery.connection();
    if (!connection)
        throw DbError(QStringLiteral("The report has no connection to read from."));
    // The form gets the statement and its bound values, not the grid's rows, so it prints what the
    // view holds at that moment.
    form.Open(*connection, {FReportQuery.sql(), FReportQuery.values()});
}

TReportDlg::SaveFileAsker TReportDlg::setSaveFileAsker(SaveFileAsker asker)
{
    // Handing back the previous asker lets a caller install one for a while and then restore the
    // old one.
    SaveFileAsker previous = std::move(FileAsker);
    FileAsker = std::move(asker);
    return previous;
}

QString TReportDlg::askSaveFile(const QString& suggested)
{
    // An installed asker decides the file on its own, and no .pdf suffix is added to its answer.
    if (FileAsker)
        return FileAsker(this, suggested);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QString file = FileDialog::saveFileName(this, QStringLiteral("Save report as PDF"),
        QDir(folder).filePath(suggested), QStringLiteral("PDF files (*.pdf);;All files (*)"));
    // A name typed with no suffix gets .pdf: "report" becomes "report.pdf", while "report.txt" is
    // kept as it is.
    if (!file.isEmpty() && QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".pdf");
    return file;
}
