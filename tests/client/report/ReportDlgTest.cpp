/*
 * Drives the report dialog through its slots and buttons against a temporary SQLite inventory, and
 * checks what it shows, writes and reports. The fixture adds two devices with phone notes, one
 * contract note, and a phone note whose device key lies past the last device. It also replaces the
 * dialog's static save-file question with a lambda that records the suggested name and answers
 * nextFile, and restores the previous asker afterwards. Modal windows such as the dialog under
 * run, previews and progress windows are met by ModalDriver callbacks, which inspect each window
 * and then close it. Message boxes are captured by MessageBoxRecorder so their texts can be
 * compared, and long-report tests set the TReportProgress delay to zero and restore the previous
 * value.
 */
#include "client/report/TReportDlg.h"

#include "client/report/TReportProgress.h"
#include "framework/db/TQorDbGrid.h"
#include "platform/db/DbError.h"
#include "platform/report/ReportOutput.h"
#include "tests/client/report/ReportFixture.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/PdfText.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempInventory.h"
#include "tests/support/WidgetDriving.h"

#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QHeaderView>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QProgressDialog>

#include <gtest/gtest.h>

namespace
{

QComboBox* combo(QWidget* dialog)
{
    // The helpers find widgets by object name, so the names "ViewCombo" and "DBGrid1" are what
    // every test here depends on.
    return child<QComboBox>(dialog, "ViewCombo");
}

TQorDbGrid* Grid(QWidget* dialog)
{
    return child<TQorDbGrid>(dialog, "DBGrid1");
}

// Phone numbers of two devices, a contract, and a phone number of a device that is gone.
class ReportDlgTest : public ::testing::Test
{
protected:
    // The dialog on the inventory with the view of one type chosen, as the operator leaves it.
    void showView(TReportDlg& dialog, const QString& type)
    {
        // The connection is set before fillViews, which lists the view names from it.
        dialog.setConnection(inventory.connection());
        dialog.fillViews();
        combo(&dialog)->setCurrentText(type);
        // setCurrentText emits no activated signal, so ViewComboCloseUp is called directly, as the
        // operator's close-up of the list would call it, to load the chosen view into the grid.
        dialog.ViewComboCloseUp();
    }
    void SetUp() override
    {
        DbConnection& db = inventory.connection();
        const int router = ReportFixture::addDevice(
            db, QStringLiteral("router"), QStringLiteral("Hall"), QStringLiteral("10.0.0.1"));
        const int printer = ReportFixture::addDevice(
            db, QStringLiteral("printer"), QStringLiteral("Office"), QStringLiteral("10.0.0.2"));
        ReportFixture::addNote(db, router, phone, QStringLiteral("555-0100"));
        ReportFixture::addNote(db, printer, phone, QStringLiteral("555-0199"));
        ReportFixture::addNote(db, router, QStringLiteral("contract"), QStringLiteral("C-1"));
        // printer is the highest key added so far, so printer + 1 matches no device; the tests
        // expect this note to stay out of the grid and the PDF.
        ReportFixture::addNote(db, printer + 1, phone, QStringLiteral("orphan"));
        // setSaveFileAsker answers the asker it replaces; that asker is kept so TearDown can
        // restore it, and the static hook then no longer holds this fixture's this pointer.
        previousAsker = TReportDlg::setSaveFileAsker([this](QWidget*, const QString& suggested) {
            suggestions.append(suggested);
            // An empty nextFile plays the part of a cancelled file dialog.
            return nextFile;
        });
    }

    void TearDown() override { TReportDlg::setSaveFileAsker(previousAsker); }

    // The grid's texts, row by row.
    static QList<QStringList> gridRows(TReportDlg& dialog)
    {
        QAbstractItemModel* model = Grid(&dialog)->model();
        QList<QStringList> rows;
        for (int row = 0; row < model->rowCount(); ++row) {
            QStringList texts;
            for (int column = 0; column < model->columnCount(); ++column)
                texts.append(model->index(row, column).data().toString());
            rows.append(texts);
        }
        // Sorting makes the comparison independent of query order; lists compare element by
        // element, so rows order by Type, then Information, e.g. "555-0100" before "555-0199".
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    // gtest makes a new fixture object for every test, so each test builds its own TempInventory.
    TempInventory inventory {DbEngine::SQLite};
    const QString phone = QStringLiteral("Owner's phone");
    QString nextFile;
    QStringList suggestions;
    TReportDlg::SaveFileAsker previousAsker;
    MessageBoxRecorder boxes;
};

TEST_F(ReportDlgTest, RunShowsTheFirstViewAndEachChoiceRereadsItsView)
{
    ModalDriver driver;
    // run shows the dialog modally, so the checks live in this callback for the window named
    // "ReportDlg", and run returns only after the callback clicks CloseButton.
    driver.expect(QStringLiteral("ReportDlg"), [&](QWidget* window) {
        auto* dialog = static_cast<TReportDlg*>(window);
        EXPECT_EQ(dialog->windowTitle(), QStringLiteral("View and print Reports"));
        EXPECT_EQ(dialog->size(), QSize(783, 540));
        EXPECT_EQ(child<QWidget>(dialog, "Panel1")->height(), 65);
        QStringList views;
        for (int i = 0; i < combo(dialog)->count(); ++i)
            views.append(combo(dialog)->itemText(i));
        std::sort(views.begin(), views.end());
        // Each note type appears once, however many notes it has; the sort puts "Owner's phone"
        // first because uppercase O comes before lowercase c.
        EXPECT_EQ(views, QStringList({phone, QStringLiteral("contract")}));
        // Index 0 is the view run shows when it opens.
        EXPECT_EQ(combo(dialog)->currentIndex(), 0);
        QStringList titles;
        for (int column = 0; column < 5; ++column)
            titles.append(Grid(dialog)->model()->headerData(column, Qt::Horizontal).toString());
        EXPECT_EQ(titles,
            QStringList({QStringLiteral("Type"), QStringLiteral("Information"), QStringLiteral("DeviceName"),
                QStringLiteral("SiteName"), QStringLiteral("IPAddress")}));
        EXPECT_EQ(Grid(dialog)->columnWidth(0), 101);
        EXPECT_EQ(Grid(dialog)->columnWidth(3), 225);

        // Choosing each view from the list, the one shown included, reads it again.
        const int phoneIndex = combo(dialog)->findText(phone);
        const int contractIndex = combo(dialog)->findText(QStringLiteral("contract"));
        // The contract text is changed behind the dialog, so the grid can only show C-2 if
        // choosing the view queries the database again.
        inventory.connection().execute(
            QStringLiteral("update AddInfo set Content = 'C-2' where Content = 'C-1'"));
        for (const int index : {contractIndex, phoneIndex, phoneIndex}) {
            combo(dialog)->setCurrentIndex(index);
            // setCurrentIndex alone does not emit activated, so the test emits it as a user's pick
            // would.
            emit combo(dialog)->activated(index);
            if (index == contractIndex) {
                EXPECT_EQ(gridRows(*dialog),
                    QList<QStringList>({{QStringLiteral("contract"), QStringLiteral("C-2"),
                        QStringLiteral("router"), QStringLiteral("Hall"), QStringLiteral("10.0.0.1")}}));
            } else {
                // The orphan note is absent: only the two notes whose devices exist are listed.
                EXPECT_EQ(gridRows(*dialog),
                    QList<QStringList>({{phone, QStringLiteral("555-0100"), QStringLiteral("router"),
                                            QStringLiteral("Hall"), QStringLiteral("10.0.0.1")},
                        {phone, QStringLiteral("555-0199"), QStringLiteral("printer"),
                            QStringLiteral("Office"), QStringLiteral("10.0.0.2")}}));
            }
        }
        saveScreenshot(dialog, QStringLiteral("report-dialog.png"));
        click(dialog, "CloseButton");
    });
    TReportDlg::run(nullptr, inventory.connection());
    EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
    // No message box may appear anywhere during the run.
    EXPECT_TRUE(boxes.texts().isEmpty()) << boxes.texts().join(QLatin1Char('\n')).toStdString();
}

TEST_F(ReportDlgTest, PreviewShowsTheReportAndReturnsWhenClosed)
{
    // The delay is raised to 1000 for this 30-row report, and the one unnamed expectation below
    // must then receive the print preview, checked by the cast.
    TReportProgress::setDelay(1000);
    ReportFixture::addSample(inventory.connection(), QStringLiteral("Bulk"), 30);
    TReportDlg dialog;
    showView(dialog, QStringLiteral("Bulk"));
    dialog.show();
    int pages = 0;
    bool closed = false;
    ModalDriver driver;
    driver.expect({}, [&](QWidget* preview) {
        EXPECT_NE(qobject_cast<QPrintPreviewDialog*>(preview), nullptr);
        auto* widget = preview->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        pages = widget->pageCount();
        EXPECT_EQ(widget->orientation(), QPageLayout::Landscape);
        closed = true;
        preview->close();
    });
    // PreviewButtonClick blocks in the preview's modal loop; closed is checked afterwards to prove
    // it did not return before the callback closed the window.
    dialog.PreviewButtonClick();
    EXPECT_TRUE(closed) << "Preview returned before its window was closed";
    EXPECT_TRUE(driver.done()) << driver.failure().toStdString();

    // The same report as the PDF writes.
    nextFile = inventory.folder() + QStringLiteral("/bulk.pdf");
    dialog.savePdfButtonClick();
    // Thirty notes must fill at least two pages, so that matching the page counts means something.
    EXPECT_GE(pages, 2);
    // readPdf yields one entry per page, so the PDF must have exactly as many pages as the preview
    // did.
    EXPECT_EQ(readPdf(nextFile).size(), pages);
}

// A long preview shows its progress while it is prepared, then only the preview, which answers
// at once: a new orientation paints the whole report again, Escape closes it.
TEST_F(ReportDlgTest, ALongPreviewIsFreeOfItsProgressWindowAndRepaintsWhole)
{
    ReportFixture::addSample(inventory.connection(), QStringLiteral("Bulk"), 300);
    // setDelay answers the previous delay, which is put back after the click.
    const int previousDelay = TReportProgress::setDelay(0);
    TReportDlg dialog;
    showView(dialog, QStringLiteral("Bulk"));
    dialog.show();
    int landscapePages = 0;
    int portraitPages = 0;
    ModalDriver driver;
    driver.expect(QStringLiteral("ReportPreview"), [&](QWidget* preview) {
        // The progress dialog is a child of the report dialog; by the time the preview is up it
        // must exist and be hidden.
        auto* progress = dialog.findChild<QProgressDialog*>(QStringLiteral("ReportProgress"));
        ASSERT_NE(progress, nullptr);
        EXPECT_FALSE(progress->isVisible());
        auto* widget = preview->findChild<QPrintPreviewWidget*>();
        ASSERT_NE(widget, nullptr);
        landscapePages = widget->pageCount();
        // Portrait pages are narrower, so repainting in that orientation must need more pages than
        // the more than 10 landscape ones.
        widget->setPortraitOrientation();
        portraitPages = widget->pageCount();
        // The preview must be the active modal widget for Escape to reach it and close it.
        EXPECT_EQ(QApplication::activeModalWidget(), preview);
        QTest::keyClick(preview, Qt::Key_Escape);
    });
    click(&dialog, "PreviewButton");
    TReportProgress::setDelay(previousDelay);
    EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_GT(landscapePages, 10);
    EXPECT_GT(portraitPages, landscapePages);
}

// Cancelling the preparation of a preview closes the preview too.
TEST_F(ReportDlgTest, ACancelledPreviewIsNotShown)
{
    // With 3000 notes and no delay, the progress window is the first modal window to appear.
    ReportFixture::addSample(inventory.connection(), QStringLiteral("Bulk"), 3000);
    const int previousDelay = TReportProgress::setDelay(0);
    TReportDlg dialog;
    showView(dialog, QStringLiteral("Bulk"));
    dialog.show();
    ModalDriver driver;
    driver.expect(QStringLiteral("ReportProgress"),
        [](QWidget* progress) { QTest::keyClick(progress, Qt::Key_Escape); });
    // A preview that comes all the same is closed here, and counts.
    driver.expect(QStringLiteral("ReportPreview"), [](QWidget* preview) { preview->close(); });
    click(&dialog, "PreviewButton");
    TReportProgress::setDelay(previousDelay);
    // seen lists the windows ModalDriver met; only the progress window is allowed, so a preview
    // shown after cancelling fails here.
    EXPECT_EQ(driver.seen(), QStringList {QStringLiteral("ReportProgress")});
}

TEST_F(ReportDlgTest, SaveAsPdfWritesTheViewShownToTheFileChosen)
{
    TReportDlg dialog;
    showView(dialog, phone);

    nextFile = inventory.folder() + QStringLiteral("/phones.pdf");
    click(&dialog, "SavePdfButton");
    // The asker is offered "Asset report - " plus the view's type plus ".pdf".
    EXPECT_EQ(suggestions, QStringList({QStringLiteral("Asset report - Owner's phone.pdf")}));
    const QList<PdfPage> pages = readPdf(nextFile);
    ASSERT_EQ(pages.size(), 1);
    EXPECT_TRUE(pages[0].contains(QStringLiteral("555-0100")));
    EXPECT_TRUE(pages[0].contains(QStringLiteral("555-0199")));
    // The orphan note has no device and must not reach the PDF.
    EXPECT_FALSE(pages[0].contains(QStringLiteral("orphan")));
    // A successful save reports the full path that was chosen.
    EXPECT_EQ(boxes.texts(), QStringList {QStringLiteral("Saved the report to %1.").arg(nextFile)});
    // Cleared so that the next two steps see only their own boxes.
    boxes.clear();

    // Cancelled: nothing written, nothing said.
    nextFile.clear();
    click(&dialog, "SavePdfButton");
    EXPECT_TRUE(boxes.texts().isEmpty());

    // A file that cannot be written is told, with its name.
    nextFile = inventory.folder() + QStringLiteral("/missing/phones.pdf");
    // The folder "missing" does not exist, so the write fails; the one box must name the file, and
    // no file may be left behind.
    click(&dialog, "SavePdfButton");
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].contains(nextFile)) << boxes.texts()[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(nextFile));
}

// A long report shows its progress window; its Cancel stops the report and leaves no file.
TEST_F(ReportDlgTest, ALongReportCanBeCancelledFromItsProgressWindow)
{
    ReportFixture::addSample(inventory.connection(), QStringLiteral("Bulk"), 5000);
    const int previousDelay = TReportProgress::setDelay(0);
    TReportDlg dialog;
    showView(dialog, QStringLiteral("Bulk"));
    dialog.show();
    ModalDriver driver;
    int shownAt = -1;
    driver.expect(QStringLiteral("ReportProgress"), [&](QWidget* window) {
        auto* progress = qobject_cast<QProgressDialog*>(window);
        ASSERT_NE(progress, nullptr);
        // The progress window counts notes, so its maximum equals the 5000 rows of the view.
        EXPECT_EQ(progress->maximum(), 5000);
        // The value at first showing must lie in [0, 5000): the report was still running when
        // Escape cancelled it.
        shownAt = progress->value();
        QTest::keyClick(progress, Qt::Key_Escape);
    });
    nextFile = inventory.folder() + QStringLiteral("/bulk.pdf");
    click(&dialog, "SavePdfButton");
    TReportProgress::setDelay(previousDelay);
    EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_GE(shownAt, 0);
    EXPECT_LT(shownAt, 5000);
    // Cancelling leaves no partial file and shows no box.
    EXPECT_FALSE(QFileInfo::exists(nextFile));
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_F(ReportDlgTest, PrintWithoutAPrinterSaysSo)
{
    // Skipped where a default printer exists, because the click would send a real job to it.
    if (ReportOutput::hasDefaultPrinter())
        GTEST_SKIP() << "this machine has a printer; the test would print on it";
    TReportDlg dialog;
    showView(dialog, phone);
    dialog.show();
    click(&dialog, "PrintButton");
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts()[0].startsWith(QStringLiteral("No printer is set up")))
        << boxes.texts()[0].toStdString();
}

// With no notes at all the list stays empty and so does the grid; Print, Preview and Save as PDF
// say that there is nothing to report instead of a database error.
TEST_F(ReportDlgTest, WithoutNotesTheViewListStaysEmptyAndTheButtonsSaySo)
{
    // With every note deleted there is no type left to list as a view.
    inventory.connection().execute(QStringLiteral("delete from AddInfo"));
    TReportDlg dialog;
    dialog.setConnection(inventory.connection());
    dialog.fillViews();
    EXPECT_EQ(combo(&dialog)->count(), 0);
    EXPECT_EQ(Grid(&dialog)->model()->rowCount(), 0);
    // With no view chosen the report query has no SQL; the buttons below must say so instead of
    // running it.
    EXPECT_TRUE(dialog.ReportQuery().sql().isEmpty());
    nextFile = inventory.folder() + QStringLiteral("/empty.pdf");
    for (const char* button : {"PrintButton", "PreviewButton", "SavePdfButton"})
        click(&dialog, button);
    // One box per button, three in all, each starting with the no-notes text.
    EXPECT_EQ(boxes.texts().size(), 3);
    for (const QString& text : boxes.texts())
        EXPECT_TRUE(text.startsWith(QStringLiteral("There are no notes to report"))) << text.toStdString();
    // Save as PDF writes nothing when there is nothing to report.
    EXPECT_FALSE(QFileInfo::exists(nextFile));
}

} // namespace
