// Devices in bulk in the client: the import preview (added, updated, refused), its progress for a
// long file, and Data > Import devices... and Export devices... in the main window.
#include "client/DeviceImportModel.h"
#include "client/TImportDlg.h"
#include "client/report/TReportProgress.h"
#include "inventory/DeviceExport.h"
#include "tests/client/MainWindowFixture.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/WidgetDriving.h"

#include "ui_TImportDlg.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QProgressDialog>
#include <QTableView>
#include <QTimer>

namespace
{

class DeviceFilesTest : public MainWindowFixture, public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        // Runs once for each engine from TempInventory::engines(); the skip comes before
        // prepare(), so an engine this machine lacks never gets an inventory built.
        SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
        prepare(GetParam());
    }
    void TearDown() override { Close(); }

    // Writes to the same devices.csv in the inventory's folder on every call, replacing the last
    // file. A failed open is only an expectation, so the path is still returned. The QFile closes
    // when the function returns, so the bytes are on disk before a dialog reads them.
    QString writeFile(const QByteArray& bytes)
    {
        const QString path = QDir(inventory->folder()).filePath(QStringLiteral("devices.csv"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
    // Counts every device in AssetList. The tests use it to show that a preview or a cancelled
    // import writes nothing.
    int count() { return Devices::count(db(), QStringLiteral("select count(*) from AssetList")); }
};

// Each preview line as "line action address name note".
QStringList preview(TImportDlg& dialog)
{
    QStringList lines;
    const QAbstractItemModel* model = dialog.controls().PreviewGrid->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        QStringList cells;
        for (int column :
            {DeviceImportModel::LineColumn, DeviceImportModel::ActionColumn, DeviceImportModel::AddressColumn,
                DeviceImportModel::NameColumn, DeviceImportModel::NoteColumn})
            cells.append(model->index(row, column).data().toString());
        cells.removeAll(QString());
        lines.append(cells.join(u' '));
    }
    return lines;
}

TEST_P(DeviceFilesTest, ThePreviewShowsWhatWouldBeAddedUpdatedOrRefusedAndImportsOnlyASoundFile)
{
    add({.address = QStringLiteral("10.0.0.1"), .name = QStringLiteral("old")});
    const QString file
        = writeFile("IPAddress,DeviceName,PingInterval\r\n10.0.0.1,renamed,60\r\n10.0.0.2,new,0\r\n");
    // The third argument supplies the user name that the import stamps into ModifiedBy, checked
    // below as 'ann'.
    TImportDlg dialog(db(), file, [] { return QStringLiteral("ann"); });
    EXPECT_EQ(preview(dialog),
        (QStringList {QStringLiteral("2 Refused 10.0.0.1 renamed IPAddress: 10.0.0.1 is in the inventory "
                                     "already (device \"old\"); "
                                     "import with updating (--update) to update that device"),
            QStringLiteral("3 Add 10.0.0.2 new")}));
    EXPECT_FALSE(dialog.controls().ImportButton->isEnabled());
    EXPECT_EQ(dialog.controls().SummaryLabel->text(),
        QStringLiteral("1 problem: nothing can be imported until the file is corrected (1 device would be "
                       "added, 0 updated)."));

    dialog.controls().UpdateCheck->click();
    EXPECT_EQ(preview(dialog),
        (QStringList {QStringLiteral("2 Update 10.0.0.1 renamed"), QStringLiteral("3 Add 10.0.0.2 new")}));
    EXPECT_EQ(dialog.controls().SummaryLabel->text(), QStringLiteral("1 device to add, 1 to update."));
    EXPECT_EQ(count(), 1) << "the preview writes nothing";
    dialog.show();
    click(&dialog, "ImportButton");
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(boxes.texts(), QStringList {QStringLiteral("Imported %1: 1 added, 1 updated.").arg(file)});
    // Expects 2: the renamed device with its new interval of 60, and the added one, both stamped
    // by 'ann'.
    EXPECT_EQ(Devices::count(db(),
                  QStringLiteral("select count(*) from AssetList where ModifiedBy = 'ann' and "
                                 "(DeviceName = 'renamed' and PingInterval = 60 or DeviceName = 'new')")),
        2);

    // A file with a bad value is refused line by line, column by column, and cannot be imported.
    const QString bad
        = writeFile("IPAddress,DeviceName,AcceptSlow\r\n10.0.0.3,ok,1\r\n10.0.0.4,bad,maybe\r\n");
    TImportDlg refused(db(), bad, [] { return QStringLiteral("ann"); });
    EXPECT_EQ(preview(refused),
        (QStringList {QStringLiteral("3 Refused 10.0.0.4 bad AcceptSlow: is \"maybe\"; it is 0 or 1"),
            QStringLiteral("2 Add 10.0.0.3 ok")}));
    EXPECT_FALSE(refused.controls().ImportButton->isEnabled());
    // The grid may cut a reason; its tool tip holds the whole of it.
    EXPECT_EQ(refused.controls()
                  .PreviewGrid->model()
                  ->index(0, DeviceImportModel::LineColumn)
                  .data(Qt::ToolTipRole),
        QStringLiteral("line 3, column AcceptSlow: is \"maybe\"; it is 0 or 1"));
}

// A long import shows its progress, and Cancel there leaves the inventory as it was.
TEST_P(DeviceFilesTest, ALongImportShowsItsProgressAndCancelWritesNothing)
{
    QByteArray csv = "IPAddress,DeviceName\n";
    for (int i = 0; i < 5000; ++i)
        csv += "10.2." + QByteArray::number(i / 256) + '.' + QByteArray::number(i % 256) + ",d"
            + QByteArray::number(i) + '\n';
    const QString file = writeFile(csv);
    // A delay of 0 makes the progress window appear at once. The returned delay is put back after
    // the loop.
    const int previousDelay = TReportProgress::setDelay(0);
    // The cancelling pass runs first and must leave the inventory empty. The second pass then adds
    // all 5000 lines to it.
    for (const bool cancel : {true, false}) {
        TImportDlg dialog(db(), file, [] { return QStringLiteral("ann"); });
        dialog.show();
        bool shown = false;
        QTimer watch;
        // A 0 ms timer fires each time the event loop runs, including while the import is running.
        // It finds the progress window by its object name and, on the first pass, cancels it as
        // soon as it is visible.
        QObject::connect(&watch, &QTimer::timeout, &dialog, [&] {
            auto* progress = dialog.findChild<QProgressDialog*>(QStringLiteral("ReportProgress"));
            if (!progress || !progress->isVisible())
                return;
            shown = progress->windowTitle() == QStringLiteral("Import devices");
            if (cancel)
                progress->cancel();
        });
        watch.start(0);
        // Returns only once the import has finished or been cancelled, so the timer can be stopped
        // and the result read.
        click(&dialog, "ImportButton");
        watch.stop();
        EXPECT_TRUE(shown) << "cancel " << cancel;
        EXPECT_EQ(count(), cancel ? 0 : 5000);
        EXPECT_EQ(dialog.result(), cancel ? QDialog::Rejected : QDialog::Accepted);
        // Either way the operator is told, and a cancel is no error.
        ASSERT_FALSE(boxes.requests().isEmpty()) << "cancel " << cancel;
        // The last request is the import's own report. Earlier boxes from the first pass stay in
        // the list.
        const MessageBox::Request told = boxes.requests().constLast();
        EXPECT_EQ(told.icon, QMessageBox::Information) << told.text.toStdString();
        EXPECT_TRUE(told.text.contains(
            cancel ? QStringLiteral("cancelled") : QStringLiteral("5000 added, 0 updated")))
            << told.text.toStdString();
    }
    TReportProgress::setDelay(previousDelay);
}

// The real file dialog, a name typed into it.
void chooseFile(ModalDriver& driver, const QString& file)
{
    // An empty name accepts whatever modal comes next. The cast makes a wrong kind of dialog fail
    // the test. The file is captured by value because the lambda runs after chooseFile has
    // returned.
    driver.expect(QString(), [file](QWidget* modal) {
        auto* dialog = qobject_cast<QFileDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"))->setText(file);
        static_cast<QDialog*>(dialog)->accept();
    });
}

TEST_P(DeviceFilesTest, TheDataMenuImportsAFileIntoTheListAndExportsEveryDevice)
{
    Open();
    // The columns come in an order of their own. Gate's parameters hold a formula, and the core
    // switch's are empty.
    const QString file = writeFile(
        "DeviceName,IPAddress,Role,Parametres\r\nGate,10.0.0.1,Edge,=1+2\r\nCore switch,10.0.0.2,Core,\r\n");
    ModalDriver driver;
    // The expectations are met in order: first the file dialog, then the import preview, whose
    // Import is pressed at once.
    chooseFile(driver, file);
    driver.expect(QStringLiteral("ImportDlg"), [](QWidget* dialog) { click(dialog, "ImportButton"); });
    ui().ImportDevices1->trigger();
    EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
    // Each role in the file becomes a tab once the list is read again.
    EXPECT_TRUE(tabs().contains(QStringLiteral("Core"))) << tabs().join(u',').toStdString();
    EXPECT_TRUE(tabs().contains(QStringLiteral("Edge"))) << tabs().join(u',').toStdString();

    // Values as they are, or with an apostrophe before a formula for a spreadsheet.
    for (const bool safe : {false, true}) {
        const QString exported
            = QDir(inventory->folder()).filePath(safe ? QStringLiteral("safe") : QStringLiteral("out"));
        ModalDriver saving;
        chooseFile(saving, exported);
        (safe ? ui().ExportSpreadsheet1 : ui().ExportDevices1)->trigger();
        EXPECT_TRUE(saving.done()) << saving.failure().toStdString();
        // The name was typed without an extension; the export writes it with ".csv" added.
        QFile written(exported + QStringLiteral(".csv"));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << boxes.texts().join(u'|').toStdString();
        const QByteArray csv = written.readAll();
        // Expects the file to be byte for byte what ExportDevices gives for the same database and
        // mode.
        EXPECT_EQ(csv, ExportDevices(db(), safe));
        EXPECT_EQ(csv.contains(",'=1+2,"), safe) << csv.toStdString();
        EXPECT_TRUE(boxes.texts().constLast().startsWith(QStringLiteral("Wrote 2 devices to ")))
            << boxes.texts().join(u'|').toStdString();
    }
}

// Each engine's instance is named by TempInventory::engineName.
INSTANTIATE_TEST_SUITE_P(
    Engines, DeviceFilesTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

} // namespace
