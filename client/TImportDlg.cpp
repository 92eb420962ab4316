/*
 * Previews a device file and, on Import, writes it to the inventory. check() opens the file again,
 * builds a new DeviceImport for the state of the update box, gives the model behind the grid a raw
 * pointer to it and calls showSummary(). showSummary() sets the counts and enables Import only
 * when nothing is refused and something would change. importButtonClick() applies the import under
 * a progress window and accepts the dialog. After a failure it runs check() again, so the preview
 * matches the database as it is then.
 */
#include "client/TImportDlg.h"

#include "ui_TImportDlg.h"

#include "client/DeviceImportModel.h"
#include "client/report/TReportProgress.h"
#include "text/Counted.h"
#include "inventory/DayCount.h"
#include "inventory/DeviceImport.h"
#include "framework/app/MessageBox.h"
#include "platform/files/InputFile.h"

#include <QDir>
#include <QFile>
#include <QHeaderView>

#include <stdexcept>

TImportDlg::TImportDlg(
    DbConnection& connection, const QString& file, std::function<QString()> user, QWidget* parent)
    : QDialog(parent)
    , FUi(std::make_unique<Ui::TImportDlg>())
    , FConnection(connection)
    , FFile(file)
    , FUser(std::move(user))
    , FModel(new DeviceImportModel(this))
{
    FUi->setupUi(this);
    FUi->FileLabel->setText(QDir::toNativeSeparators(file));
    FUi->PreviewGrid->setModel(FModel);
    FUi->PreviewGrid->horizontalHeader()->setStretchLastSection(true);
    FUi->PreviewGrid->verticalHeader()->hide();
    // The update box changes what counts as added or updated, so toggling it builds the whole
    // preview again.
    connect(FUi->UpdateCheck, &QCheckBox::toggled, this, [this] { check(); });
    connect(FUi->ImportButton, &QPushButton::clicked, this, [this] { importButtonClick(); });
    connect(FUi->CancelButton, &QPushButton::clicked, this, &QDialog::reject);
    // Running check() here opens the dialog with its preview and summary already filled.
    check();
}

TImportDlg::~TImportDlg() = default;

void TImportDlg::check()
{
    // The model lets go of the import first, because FImport.reset() frees the object the model
    // points at.
    FModel->setImport(nullptr);
    FImport.reset();
    QFile file;
    // The answer is empty when the file opened, and otherwise the reason it could not be read.
    const QString unreadable = openInputFile(file, FFile);
    if (!unreadable.isEmpty()) {
        FUi->SummaryLabel->setText(unreadable);
        FUi->ImportButton->setEnabled(false);
        return;
    }
    try {
        // When reading throws, FImport stays empty, so Import stays disabled and
        // importButtonClick() returns at once.
        FImport = std::make_unique<DeviceImport>(FConnection, file, FUi->UpdateCheck->isChecked());
    } catch (const std::exception& error) {
        FUi->SummaryLabel->setText(QString::fromUtf8(error.what()));
        FUi->ImportButton->setEnabled(false);
        return;
    }
    FModel->setImport(FImport.get());
    FUi->PreviewGrid->resizeColumnsToContents();
    showSummary();
}

void TImportDlg::showSummary()
{
    const int added = FImport->added();
    const int updated = FImport->updated();
    const int problems = FImport->problemCount();
    const QString devices = counted(added, QStringLiteral("device"));
    // Only the added count is worded through counted(); the updated count is a bare number.
    QString text = QStringLiteral("%1 to add, %2 to update.").arg(devices).arg(updated);
    if (problems > 0)
        text = QStringLiteral("%1: nothing can be imported until the file is corrected (%2 would be "
                              "added, %3 updated).")
                   .arg(counted(problems, QStringLiteral("problem")), devices)
                   .arg(updated);
    // problems() holds the listed problems and problemCount() holds all of them: 250 problems with
    // 100 listed adds "The first 100 are listed."
    if (problems > FImport->problems().size())
        text += QStringLiteral(" The first %1 are listed.").arg(FImport->problems().size());
    FUi->SummaryLabel->setText(text);
    // With 0 to add and 0 to update, Import stays off even when the file has no problems.
    FUi->ImportButton->setEnabled(problems == 0 && added + updated > 0);
}

void TImportDlg::importButtonClick()
{
    // This guards a call made without a usable preview, such as a failed read or a file with
    // refused lines.
    if (!FImport || !FImport->problems().isEmpty())
        return;
    // The operator's Cancel ends the import by an exception too; it is told as what it is.
    bool cancelled = false;
    try {
        TReportProgress progress(this, QStringLiteral("Importing devices..."), windowTitle());
        const auto proceed = progress.callback();
        // FUser is called now, so the stamps carry the user name as it stands at import time. The
        // callback records a false from the progress window in cancelled before returning it.
        FImport->apply(FUser(), nowDayCount(), [&](int done, int total) {
            cancelled = !proceed(done, total);
            return !cancelled;
        });
    } catch (const std::exception& error) {
        // cancelled tells the operator's Cancel apart from a real failure, since both arrive as
        // exceptions.
        if (cancelled) {
            MessageBox::information(QStringLiteral("The import was cancelled; nothing was written."), this);
            return;
        }
        MessageBox::error(QString::fromUtf8(error.what()), this);
        // Another user may have added an address meanwhile: the preview shows it now.
        check();
        return;
    }
    MessageBox::information(QStringLiteral("Imported %1: %2 added, %3 updated.")
                                .arg(QDir::toNativeSeparators(FFile))
                                .arg(FImport->added())
                                .arg(FImport->updated()),
        this);
    // The dialog closes accepted only after apply returned without an exception.
    accept();
}
