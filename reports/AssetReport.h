#pragma once

#include "platform/db/DbQuery.h"
#include "platform/report/BandedReport.h"
#include "platform/report/ReportData.h"

#include <QHash>
#include <QString>

class DbConnection;
struct SqlStatement;

// The asset report: A4 landscape, on every page the header "Asset report" with the column headings
// and their rule, and a footer with the date of printing and the page number; one detail row per
// note of the query: type, information, device name, site name and IP address. Laid out and written
// as PDF without widgets; the client's print form adds the printer and the preview.
class AssetReport : private ReportData
{
public:
    static const QString ReportTitle;

    AssetReport();
    ~AssetReport() override;
    AssetReport(const AssetReport&) = delete;
    AssetReport& operator=(const AssetReport&) = delete;

    // The report's rows; the query has no connection of its own until Open.
    DbQuery& ADOQuery1() { return FQuery; }

    // Connects the query to the connection, takes the statement and opens it (DbError on failure).
    void Open(DbConnection& connection, const SqlStatement& statement);

    // A PDF file, replaced only by a complete report (ReportError when it cannot be written).
    BandedReport::Result writePdf(const QString& fileName, const BandedReport::Progress& progress = {});

    // The page, bands and boxes of the report, in millimetres.
    static BandedReport layout();

protected:
    // What a printer or a preview paints: the layout and the rows.
    const BandedReport& report() const { return FReport; }
    const ReportData& data() const { return *this; }

private:
    int rowCount() const override;
    QString text(int row, const QString& field) const override;

    DbQuery FQuery;
    BandedReport FReport;
    // The parent's name of each device of the inventory that is unreachable now, by address.
    QHash<QString, QString> FBehind;
};
