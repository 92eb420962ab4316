#pragma once

#include "platform/db/DbQuery.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui
{
class TReportDlg;
}
class DbConnection;
class TPrintForm;

// The reports dialog: the notes of one type, chosen in the view list, with the name, site and
// address of their devices, shown in a grid and printed, previewed or saved as PDF as the asset
// report. It reads through the main window's connection.
class TReportDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TReportDlg)

public:
    // Answers the file a report is saved to, "" when the operator cancels; suggested is a file
    // name to start from.
    using SaveFileAsker = std::function<QString(QWidget* parent, const QString& suggested)>;

    explicit TReportDlg(QWidget* parent = nullptr);
    ~TReportDlg() override;

    // What the main window's "Repport" runs: creates the dialog on the connection, fills the
    // view list, shows the first view and runs the dialog modally until it is closed.
    static void run(QWidget* parent, DbConnection& connection);

    Ui::TReportDlg& controls() const { return *FUi; }
    DbQuery& ReportQuery() { return FReportQuery; }

    // The report query reads through this connection.
    void setConnection(DbConnection& connection);
    // The view list: every type of note, in the order the database gives them.
    void fillViews();
    // Re-reads the view named in the view list.
    void ViewComboCloseUp();
    // The report of the view, read again from the database: to the default printer without a
    // dialog, into a modal preview, or into a PDF file. Without any note, or without a printer to
    // print on, the operator is told so and nothing else happens.
    void PrintButtonClick();
    void PreviewButtonClick();
    void savePdfButtonClick();

    // Installs what asks for the PDF file (an empty asker shows the file dialog again); returns
    // the previous one. For tests.
    static SaveFileAsker setSaveFileAsker(SaveFileAsker asker);

private:
    // Whether there is a view to report; tells the operator when there is none.
    bool hasNotes();
    void openPrintForm(TPrintForm& form);
    QString askSaveFile(const QString& suggested);

    std::unique_ptr<Ui::TReportDlg> FUi;
    DbQuery FReportQuery;
};
