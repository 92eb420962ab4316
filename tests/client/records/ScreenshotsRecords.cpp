// Pictures of the record dialogs for a person to look at: the edit dialog for a new device and
// for a stored one with notes, the type of a new note, and the notes view. Usage:
// screenshots_records DIR (writes PNG files into DIR).
#include "client/records/TAddDlg.h"
#include "client/records/TEditDlg.h"
#include "client/records/TViewDlg.h"
#include "platform/machine/Clock.h"
#include "inventory/Inventory.h"
#include "tests/support/Devices.h"
#include "tests/support/TempInventory.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QListWidget>
#include <QPixmap>
#include <QTextStream>

namespace
{

// Shows the window and processes pending events so it is laid out and painted before the grab,
// then writes the PNG and hides the window again. It reports the path on stdout, or on stderr when
// the write fails, and returns whether the file was written.
bool save(QWidget* window, const QDir& folder, const QString& name)
{
    window->show();
    QApplication::processEvents();
    const QString file = folder.filePath(name);
    const bool saved = window->grab().save(file);
    QTextStream(saved ? stdout : stderr) << (saved ? "wrote " : "cannot write ") << file << "\n";
    window->hide();
    return saved;
}

} // namespace

int main(int argc, char** argv)
{
    // Falls back to the offscreen platform only when the variable is unset or empty, so the
    // program runs without a display while a caller's own choice is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // Exit codes: 2 for a missing DIR argument, 1 when the folder cannot be made or any picture
    // cannot be written.
    if (argc < 2) {
        QTextStream(stderr) << "usage: screenshots_records DIR\n";
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    // mkpath also creates missing parent folders; an existing folder is used as it is.
    if (!folder.exists() && !QDir().mkpath(folder.path())) {
        QTextStream(stderr) << "cannot create " << folder.path() << "\n";
        return 1;
    }
    // A fixed clock keeps anything time-dependent the same on every run.
    Clock::setNow(QDateTime(QDate(2024, 3, 18), QTime(9, 41, 7)));
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    const QStringList roles {
        QStringLiteral("Servers"), QStringLiteral("Printers"), QStringLiteral("Routers")};
    bool ok = true;

    {
        TEditDlg dialog(&db);
        // Only the new-record dialog gets a user name callback; the stored record's dialog loads
        // its own values instead.
        dialog.CurrentUserName = [] { return QStringLiteral("operator"); };
        dialog.addRoles(roles);
        dialog.PrepareNew();
        // Using &= still takes every picture after one fails, while the final exit code reports
        // the failure.
        ok &= save(&dialog, folder, QStringLiteral("records-edit-new.png"));
    }

    const int key = Devices::insert(db,
        {.address = QStringLiteral("192.168.1.10"), .pingInterval = 120, .acceptSlow = 1,
            .name = QStringLiteral("Print server, 2nd floor"), .site = QStringLiteral("Head office, room 2.14"),
            .role = QStringLiteral("Printers"), .serviceProgram = QStringLiteral("iexplore.exe"),
            .parameters = QStringLiteral("http://192.168.1.10"), .createdBy = QStringLiteral("mbrown"),
            .createdDate = 45369.40, .modifiedBy = QStringLiteral("operator"), .modifiedDate = 45369.70});
    // The notes are added before the stored record's dialog loads, so its notes list has three
    // rows.
    for (const auto& [type, content] :
        QList<QPair<QString, QString>> {{QStringLiteral("Phone"), QStringLiteral("Help desk 1234")},
            {QStringLiteral("Service contract"),
                QStringLiteral("PrintCare, valid until 12/2025, ref. PC-8812")},
            {QStringLiteral("Spare address"), QStringLiteral("192.168.1.20")}})
        Devices::addNote(db, key, type, content);

    {
        TEditDlg dialog(&db);
        dialog.addRoles(roles);
        dialog.LoadRecord(key);
        // Selecting row 1 makes the picture show a chosen note rather than an unselected list.
        dialog.findChild<QListWidget*>(QStringLiteral("AddNameList"))->setCurrentRow(1);
        ok &= save(&dialog, folder, QStringLiteral("records-edit-filled.png"));
    }
    {
        TAddDlg dialog;
        dialog.setTypes(
            {QStringLiteral("Phone"), QStringLiteral("Service contract"), QStringLiteral("Spare address")});
        ok &= save(&dialog, folder, QStringLiteral("records-add-type.png"));
    }
    {
        TViewDlg dialog;
        dialog.setWindowTitle(QStringLiteral("Print server, 2nd floor"));
        dialog.openNotes(&db, key);
        ok &= save(&dialog, folder, QStringLiteral("records-view.png"));
    }
    return ok ? 0 : 1;
}
