#pragma once

#include "platform/db/DbQuery.h"
#include "platform/report/BandedReport.h"
#include "platform/report/ReportData.h"

#include <QString>

class DbConnection;
class QWidget;
struct SqlStatement;

// The printed asset report: A4 landscape, on every page the header "Asset report" with the column
// headings and their rule, and a footer with the date of printing and the page number; one detail
// row per note of the query: type, information, device name, site name and IP address. Printed, previewed and
// written as PDF from the same layout.
class TPrintForm final : private ReportData
{
public:
    static const QString ReportTitle;

    TPrintForm();
    ~TPrintForm() override;
    TPrintForm(const TPrintForm&) = delete;
    TPrintForm& operator=(const TPrintForm&) = delete;

    // The report's rows; the query has no connection of its own until Open.
    DbQuery& ADOQuery1() { return FQuery; }

    // Connects the query to the connection, takes the statement and opens it (DbError on failure).
    void Open(DbConnection& connection, const SqlStatement& statement);

    // The default printer, without a dialog; no pages and nothing done when there is no printer.
    BandedReport::Result Print(const BandedReport::Progress& progress = {});
    // A modal preview; returns when it is closed.
    void Preview(QWidget* parent, const BandedReport::Progress& progress = {});
    // A PDF file, replaced only by a complete report (ReportError when it cannot be written).
    BandedReport::Result WritePdf(const QString& fileName, const BandedReport::Progress& progress = {});

    // The page, bands and boxes of the report, in millimetres.
    static BandedReport Layout();

private:
    int rowCount() const override;
    QString text(int row, const QString& field) const override;

    DbQuery FQuery;
    BandedReport FReport;
};
