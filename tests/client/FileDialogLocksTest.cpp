#include "client/records/TEditDlg.h"
#include "client/report/TReportDlg.h"
#include "tests/support/Devices.h"
#include "tests/support/FileLocks.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempInventory.h"
#include "tests/support/WidgetDriving.h"

#include <QComboBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QFileSystemModel>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

#include <functional>

namespace
{

// Shows the folder in a file dialog, all files offered, until the dialog has looked at every file
// of the inventory (its type and icon known), as it does for a person who browses there.
void browseTo(QFileDialog* dialog, const QString& folder, const QStringList& files)
{
    ASSERT_NE(dialog, nullptr);
    dialog->selectNameFilter(dialog->nameFilters().constLast());
    dialog->setDirectory(folder);
    auto* model = dialog->findChild<QFileSystemModel*>();
    ASSERT_NE(model, nullptr);
    const bool looked = QTest::qWaitFor(
        [&] {
            for (const QString& file : files) {
                const QModelIndex index = model->index(file);
                if (!index.isValid() || model->type(index).isEmpty()
                    || !model->data(index, Qt::DecorationRole).isValid())
                    return false;
            }
            return true;
        },
        20000);
    EXPECT_TRUE(looked) << "the dialog never listed the inventory's files";
}

// The real file dialog, browsed to the inventory's folder, then a file named there.
void chooseInFolder(const QString& folder, const QStringList& inventoryFiles, const QString& chosen)
{
    whenModal([=](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        browseTo(dialog, folder, inventoryFiles);
        if (!dialog)
            return;
        // Typed into the name box, as a person does.
        auto* name = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->setText(chosen);
        static_cast<QDialog*>(dialog)->accept();
    });
}

struct DialogCase {
    const char* name;
    // Opens the window on the connection, browses its file dialog to the folder and closes it.
    std::function<void(DbConnection&, int device, const QString& folder, const QStringList& files)> browse;
};

const DialogCase Cases[] = {
    {"the edit dialog's Browse",
        [](DbConnection& db, int device, const QString& folder, const QStringList& files) {
            TEditDlg dialog(&db);
            dialog.LoadRecord(device);
            chooseInFolder(folder, files, QFileInfo(files.constFirst()).fileName());
            click(&dialog, "BrowseButton");
        }},
    {"the reports dialog's Save as PDF",
        [](DbConnection& db, int, const QString& folder, const QStringList& files) {
            TReportDlg dialog;
            dialog.setConnection(db);
            dialog.fillViews();
            dialog.ViewComboCloseUp();
            chooseInFolder(folder, files, QStringLiteral("report.pdf"));
            click(&dialog, "SavePdfButton");
        }},
};

class FileDialogLocks : public ::testing::TestWithParam<DialogCase>
{
};

// What the other program reads of the device: "DeviceName|SiteName".
std::string readByAnotherProgram(const QString& file, int device)
{
    const auto read = ProcessRunner::run(QStringLiteral("sqlite3"),
        {file, QStringLiteral("select DeviceName, SiteName from AssetList where AutoInc = %1").arg(device)},
        30000);
    EXPECT_TRUE(read.finished && read.exitCode == 0) << read.standardError.toStdString();
    return read.standardOutput.trimmed().toStdString();
}

// The client's SQLite locks on the open inventory survive its file dialogs. So another program
// that writes and closes the inventory meanwhile leaves the journal alone: the client's next save
// is seen by others, and the client's end writes nothing stale over the other program's change.
TEST_P(FileDialogLocks, BrowsingTheInventoryFolderKeepsTheLocksAndEveryonesChanges)
{
    TempInventory inventory(DbEngine::SQLite);
    MessageBoxRecorder boxes;
    DbConnection& db = inventory.connection();
    const QString file = inventory.sqliteFile();
    const int device
        = Devices::insert(db, {.address = QStringLiteral("127.0.0.1"), .name = QStringLiteral("mine")});
    Devices::addNote(db, device, QStringLiteral("phone"), QStringLiteral("555-0100"));
    const int held = posixLocksHeld(sQLiteFiles(file));
    ASSERT_GT(held, 0) << "the open inventory holds no lock to lose";

    GetParam().browse(db, device, inventory.folder(), sQLiteFiles(file));
    EXPECT_EQ(posixLocksHeld(sQLiteFiles(file)), held);

    const QString theirs
        = QStringLiteral("update AssetList set DeviceName = 'theirs' where AutoInc = %1").arg(device);
    const auto written = ProcessRunner::run(QStringLiteral("sqlite3"), {file, theirs}, 30000);
    ASSERT_TRUE(written.finished && written.exitCode == 0) << written.standardError.toStdString();
    db.run(QStringLiteral("update AssetList set SiteName = 'ours' where AutoInc = ?"), {device});
    EXPECT_EQ(readByAnotherProgram(file, device), "theirs|ours");
    db.close();
    EXPECT_EQ(readByAnotherProgram(file, device), "theirs|ours");
}

INSTANTIATE_TEST_SUITE_P(Dialogs, FileDialogLocks, ::testing::ValuesIn(Cases),
    [](const ::testing::TestParamInfo<DialogCase>& info) {
        return info.index == 0 ? std::string("EditDlgBrowse") : std::string("ReportSaveAsPdf");
    });

} // namespace
