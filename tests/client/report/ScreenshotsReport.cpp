// screenshots_report DIR: pictures of the reports dialog with a few notes, for a person to look
// at: the dialog as it opens, and the preview of its report.
#include "client/report/TPrintForm.h"
#include "client/report/TReportDlg.h"
#include "inventory/Inventory.h"
#include "platform/db/DbConnection.h"
#include "tests/client/report/ReportFixture.h"
#include "tests/support/TempInventory.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTextStream>
#include <QTimer>

namespace
{

void save(QWidget* widget, const QDir& folder, const QString& name)
{
    // Pending layout and paint events are processed first so the grab shows the widget as laid
    // out; a failed save is reported on stderr and the program carries on.
    QApplication::processEvents();
    const QString file = folder.filePath(name);
    if (!widget->grab().save(file))
        QTextStream(stderr) << "screenshots_report: cannot write " << file << "\n";
    else
        QTextStream(stdout) << file << "\n";
}

} // namespace

int main(int argc, char** argv)
{
    // Uses the offscreen platform so the program runs without a display, but leaves a platform
    // that was set explicitly alone.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (app.arguments().size() != 2) {
        QTextStream(stderr) << "Usage: screenshots_report DIR\n";
        // Exit code 2 for a wrong argument count, 1 for an output folder that cannot be created.
        return 2;
    }
    const QDir folder(app.arguments()[1]);
    // mkpath(".") creates the folder along with any missing parents.
    if (!folder.mkpath(QStringLiteral("."))) {
        QTextStream(stderr) << "screenshots_report: cannot create " << folder.path() << "\n";
        return 1;
    }

    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    const int router = ReportFixture::addDevice(
        db, QStringLiteral("core-router"), QStringLiteral("Head office"), QStringLiteral("10.0.0.1"));
    const int printer = ReportFixture::addDevice(
        db, QStringLiteral("printer-2nd-floor"), QStringLiteral("Head office"), QStringLiteral("10.0.2.15"));
    const int nas = ReportFixture::addDevice(db, QStringLiteral("nas01"), QStringLiteral("Branch Geneva"),
        QStringLiteral("nas01.geneva.example.com"));
    ReportFixture::addNote(
        db, router, QStringLiteral("Owner's phone"), QStringLiteral("+41 22 555 0100 (network team)"));
    ReportFixture::addNote(db, printer, QStringLiteral("Owner's phone"), QStringLiteral("+41 22 555 0142"));
    ReportFixture::addNote(db, nas, QStringLiteral("Owner's phone"),
        QStringLiteral(
            "+41 22 555 0199, after hours the on-call number +41 79 555 0001; the owner is away on Fridays"));
    ReportFixture::addNote(
        db, router, QStringLiteral("Contract"), QStringLiteral("Support until 2027, ref. C-1183"));

    TReportDlg dialog;
    dialog.setConnection(db);
    dialog.fillViews();
    auto* views = dialog.findChild<QComboBox*>(QStringLiteral("ViewCombo"));
    views->setCurrentText(QStringLiteral("Owner's phone"));
    // setCurrentText emits no activated signal, so ViewComboCloseUp is called to load the view
    // before the picture is taken.
    dialog.ViewComboCloseUp();
    dialog.show();
    save(&dialog, folder, QStringLiteral("report-dialog.png"));

    // The preview window as "Preview" shows it, here without waiting for a person to close it.
    TPrintForm form;
    // The print form is opened on the phone-note report directly, apart from the dialog.
    form.Open(db, Inventory::selectReport(QStringLiteral("Owner's phone")));
    // preview blocks in its modal loop, so the capture is queued first: the zero timer fires once
    // that loop runs, takes the preview as the active modal widget, resizes it, saves it and
    // closes it, and preview then returns.
    QTimer::singleShot(0, &app, [&] {
        auto* preview = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (preview) {
            preview->resize(1000, 760);
            save(preview, folder, QStringLiteral("report-preview.png"));
            preview->close();
        }
    });
    form.preview(&dialog);
    return 0;
}
