// The main window's devices in bulk: a CSV file of devices previewed and imported, and every
// device exported to one.
#include "client/TForm1.h"

#include "client/TBusyScope.h"
#include "client/TImportDlg.h"
#include "text/Counted.h"
#include "inventory/DeviceExport.h"
#include "framework/app/FileDialog.h"
#include "framework/app/MessageBox.h"
#include "framework/db/TDbAppIni.h"
#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace
{

const QString CsvFilter = QStringLiteral("CSV files (*.csv);;All files (*)");

QString DocumentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

void TForm1::ImportDevices1Click()
{
    // FBusy is handed to a TBusyScope for the whole of the file dialog and the import dialog, and
    // is given back when the method returns.
    const TBusyScope busy(FBusy);
    const QString file
        = FileDialog::OpenFileName(this, QStringLiteral("Import devices"), DocumentsFolder(), CsvFilter);
    // An empty name means the file dialog gave no file, so nothing is read and the tabs are left
    // alone.
    if (file.isEmpty())
        return;
    // The selection is taken before the import changes the devices, so that RestoreSelection can
    // bring it back after RebuildTabs.
    RememberSelection();
    // The lambda reads the current user name each time the dialog calls it, not once here.
    TImportDlg dialog(
        *ADOConnection1, file, [this] { return DbAppIni1->CurrentUserName(); }, this);
    if (dialog.exec() == QDialog::Accepted) {
        RebuildTabs();
        RestoreSelection();
    }
}

void TForm1::ExportDevices1Click(bool safeForSpreadsheets)
{
    const TBusyScope busy(FBusy);
    QString file = FileDialog::SaveFileName(this, QStringLiteral("Export devices"),
        QDir(DocumentsFolder()).filePath(QStringLiteral("devices.csv")), CsvFilter);
    if (file.isEmpty())
        return;
    // A name with no suffix gets one, so "devices" becomes "devices.csv"; "devices.txt" is kept as
    // typed.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".csv");
    try {
        const QByteArray csv = ExportDevices(*ADOConnection1, safeForSpreadsheets);
        WriteFileAtomically(file, csv, 0644);
        // The count is the CRLF pairs less one for the header, so a file of three CRLF-ended lines
        // reports 2 devices.
        MessageBox::information(QStringLiteral("Wrote %1 to %2.")
                                    .arg(Counted(csv.count("\r\n") - 1, QStringLiteral("device")),
                                        QDir::toNativeSeparators(file)),
            this);
    } catch (const FileWriteError& error) {
        MessageBox::error(
            QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(file), error.reason()), this);
    }
}
