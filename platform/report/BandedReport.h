#pragma once

#include "platform/report/ReportBand.h"

#include <QFont>
#include <QMarginsF>
#include <QPageLayout>
#include <QPageSize>

#include <functional>

class QPagedPaintDevice;
class QPainter;
class ReportData;

// A banded report: a page header and a page footer on every page, a title band once at the start,
// and one detail band per data row, all in one font. A detail row grows to hold its wrapped texts and is
// never split across a page break: a row that does not fit moves to the next page. Only a row taller than a
// whole page is split, between two text lines. Positions and sizes are millimetres.
class BandedReport
{
public:
    struct Result {
        int pages = 0;
        int rows = 0; // detail rows painted
        bool cancelled = false;
    };
    // Told before each row (done of total rows) and once at the end; false stops the report.
    using Progress = std::function<bool(int done, int total)>;

    QPageSize pageSize = QPageSize(QPageSize::A4);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
    QMarginsF margins; // millimetres
    QFont font;
    ReportBand pageHeader;
    ReportBand title;
    ReportBand detail;
    // At the foot of every page.
    ReportBand pageFooter;

    // In a fixed text of the page header or footer: the number of the page.
    static const QString PageNumber;

    QPageLayout pageLayout() const;

    // Paints the whole report on a device whose page layout is set and whose painter is active;
    // starts new pages on the device as it goes. The report is printed even when data has no rows.
    Result paint(QPainter& painter, QPagedPaintDevice& device, const ReportData& data,
        const Progress& progress = {}) const;
};
