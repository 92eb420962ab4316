/*
 * Imports devices from a CSV file through a preview dialog and exports every device to one, each
 * holding the periodic re-read back through a busy scope. Import remembers the list's selection,
 * and only when the dialog is accepted rebuilds the tabs and restores it. Export writes the file
 * in one atomic step and reports either the count or the write error.
 */
#include "client/DeviceFiles.h"

#include "client/DeviceList.h"
#include "client/TBusyScope.h"
#include "client/TImportDlg.h"
#include "text/Counted.h"
#include "inventory/DeviceExport.h"
#include "framework/app/FileDialog.h"
#include "framework/app/MessageBox.h"
#include "platform/files/AtomicFile.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

#include <utility>

namespace
{

const QString CsvFilter = QStringLiteral("CSV files (*.csv);;All files (*)");

QString documentsFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

} // namespace

DeviceFiles::DeviceFiles(DbConnection& connection, DeviceList& list, RefreshCycle& cycle,
    std::function<QString()> userName, QWidget* window)
    : QObject(window)
    , FConnection(connection)
    , FList(list)
    , FCycle(cycle)
    , FUserName(std::move(userName))
    , FWindow(window)
{
}

void DeviceFiles::importDevices()
{
    const TBusyScope busy(FCycle);
    const QString file
        = FileDialog::openFileName(FWindow, QStringLiteral("Import devices"), documentsFolder(), CsvFilter);
    if (file.isEmpty())
        return;
    FList.RememberSelection();
    TImportDlg dialog(FConnection, file, FUserName, FWindow);
    if (dialog.exec() == QDialog::Accepted) {
        FList.RebuildTabs();
        FList.RestoreSelection();
    }
}

void DeviceFiles::exportDevices(bool safeForSpreadsheets)
{
    const TBusyScope busy(FCycle);
    QString file = FileDialog::saveFileName(FWindow, QStringLiteral("Export devices"),
        QDir(documentsFolder()).filePath(QStringLiteral("devices.csv")), CsvFilter);
    if (file.isEmpty())
        return;
    // A name typed without a suffix gets .csv, so "devices" becomes "devices.csv"; a name with any
    // other suffix is kept as it is.
    if (QFileInfo(file).suffix().isEmpty())
        file += QStringLiteral(".csv");
    // Only a write failure is caught here; an error from reading the devices leaves this method.
    try {
        const QByteArray csv = ExportDevices(FConnection, safeForSpreadsheets);
        writeFileAtomically(file, csv, 0644);
        // Counts the CRLF line ends less one, so 4 line ends report 3 devices.
        MessageBox::information(QStringLiteral("Wrote %1 to %2.")
                                    .arg(counted(csv.count("\r\n") - 1, QStringLiteral("device")),
                                        QDir::toNativeSeparators(file)),
            FWindow);
    } catch (const FileWriteError& error) {
        MessageBox::error(
            QStringLiteral("Cannot write %1: %2").arg(QDir::toNativeSeparators(file), error.reason()),
            FWindow);
    }
}
