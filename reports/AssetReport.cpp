#include "reports/AssetReport.h"

#include "inventory/DayCount.h"
#include "inventory/Unreachable.h"
#include "platform/db/SqlStatement.h"
#include "platform/report/ReportPdf.h"

const QString AssetReport::ReportTitle = QStringLiteral("Asset report");

AssetReport::AssetReport()
    : FReport(layout())
{
}

AssetReport::~AssetReport() = default;

BandedReport AssetReport::layout()
{
    BandedReport report;
    report.pageSize = QPageSize(QPageSize::A4);
    report.orientation = QPageLayout::Landscape;
    report.margins = QMarginsF(12.7, 12.7, 12.7, 12.7);
    // Arial where it is installed, else its metric-compatible twins: the positions were made for
    // its widths.
    report.font.setFamilies(
        {QStringLiteral("Arial"), QStringLiteral("Liberation Sans"), QStringLiteral("Arimo")});
    report.font.setPointSizeF(10);
    report.font.setStyleHint(QFont::SansSerif);
    // Unhinted outlines measure the same on the preview, the printer and the PDF.
    report.font.setHintingPreference(QFont::PreferNoHinting);

    // Page header on every page: the report's name, then the column headings with a rule under
    // them, so that every page can be read on its own.
    constexpr double headings = 10.58;
    report.pageHeader.height = headings + 10.85;
    report.pageHeader.texts = {
        {ReportTitle, {}, 8.47, 4.23, 0, 4.50},
        {QStringLiteral("Type"), {}, 8.47, headings, 0, 4.50},
        {QStringLiteral("Information"), {}, 40.22, headings, 57.41, 4.50},
        {QStringLiteral("Device name"), {}, 99.48, headings, 0, 4.50},
        {QStringLiteral("Site name"), {}, 175.68, headings, 0, 4.50},
        {QStringLiteral("IP Address"), {}, 239.18, headings, 0, 4.50},
    };
    // Pen width 2 of a 96-dots-per-inch screen.
    report.pageHeader.rules = {{8.47, headings + 6.35, 258.50, 2.65, 2 * 25.4 / 96}};

    // Page footer: when the report was made, and the page number.
    report.pageFooter.height = 8;
    report.pageFooter.texts = {
        {QStringLiteral("Printed ") + formatDayCount(nowDayCount()), {}, 8.47, 3.5, 0, 4.50},
        {QStringLiteral("Page ") + BandedReport::PageNumber, {}, 239.18, 3.5, 0, 4.50},
    };

    // QRBand2: one detail row per note; every box wraps and grows, so that no text is cut off.
    report.detail.height = 8.47;
    report.detail.texts = {
        {{}, QStringLiteral("Name"), 8.47, 0, 29.90, 4.50},
        {{}, QStringLiteral("Content"), 40.22, 0, 57.41, 8.73},
        {{}, QStringLiteral("DeviceName"), 99.48, 0, 72.23, 6.61},
        {{}, QStringLiteral("SiteName"), 175.68, 0, 61.65, 6.61},
        {{}, QStringLiteral("IPAddress"), 239.18, 0, 0, 4.50},
    };
    return report;
}

void AssetReport::Open(DbConnection& connection, const SqlStatement& statement)
{
    FQuery.setConnection(&connection);
    FQuery.setStatement(statement);
    FQuery.open();
    // The devices unreachable behind a parent that is down now, by address, as the list says so.
    FBehind.clear();
    for (const Unreachable::Behind& behind : Unreachable::read(connection))
        FBehind.insert(
            behind.address, behind.parentName.isEmpty() ? behind.parentAddress : behind.parentName);
}

BandedReport::Result AssetReport::writePdf(const QString& fileName, const BandedReport::Progress& progress)
{
    return ReportOutput::writePdf(FReport, *this, fileName, ReportTitle, progress);
}

int AssetReport::rowCount() const
{
    return FQuery.isOpen() ? FQuery.recordCount() : 0;
}

QString AssetReport::text(int row, const QString& field) const
{
    const int index = FQuery.fieldIndex(field);
    const QString value = index < 0 ? QString() : FQuery.rowValue(row, index).toString();
    if (FBehind.isEmpty() || field.compare(QLatin1String("DeviceName"), Qt::CaseInsensitive) != 0)
        return value;
    const int address = FQuery.fieldIndex(QStringLiteral("IPAddress"));
    const auto behind = FBehind.constFind(FQuery.rowValue(row, address).toString());
    return behind == FBehind.cend() ? value
                                    : value + QStringLiteral(" (unreachable behind ") + *behind + u')';
}
