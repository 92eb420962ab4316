#include "platform/report/BandedReport.h"

#include "platform/report/ReportData.h"

#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QTextLayout>

#include <algorithm>
#include <memory>
#include <vector>

namespace
{

constexpr double MillimetresPerInch = 25.4;

// One text box of a band, laid out for one row, in device pixels relative to the band's top.
struct PlacedText {
    std::unique_ptr<QTextLayout> layout;
    QPointF origin;
};

// One band laid out for one row: its texts and rules and the height it takes on the page.
struct PlacedBand {
    std::vector<PlacedText> texts;
    const ReportBand* band = nullptr;
    double height = 0;
};

// A stored note may hold line breaks of either convention; the layout breaks at line separators.
QString layoutText(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    text.replace(QLatin1Char('\n'), QChar::LineSeparator);
    return text;
}

class Painter
{
public:
    Painter(const BandedReport& report, QPainter& painter, QPagedPaintDevice& device, const ReportData& data)
        : FReport(report)
        , FPainter(painter)
        , FDevice(device)
        , FData(data)
        , FDotsX(device.logicalDpiX() / MillimetresPerInch)
        , FDotsY(device.logicalDpiY() / MillimetresPerInch)
        , FBodyWidth(device.width())
        , FFooterTop(device.height() - report.pageFooter.height * FDotsY)
        , FBodyHeight(FFooterTop)
        , FLineHeight(QFontMetricsF(report.font, &device).height())
    {
    }

    BandedReport::Result run(const BandedReport::Progress& progress)
    {
        BandedReport::Result result;
        FPainter.setPen(QPen(Qt::black));
        startPage();
        placeAndDraw(place(FReport.title, -1));
        const int rows = FData.rowCount();
        for (int row = 0; row < rows; ++row) {
            if (progress && !progress(row, rows)) {
                result.cancelled = true;
                break;
            }
            drawDetail(place(FReport.detail, row));
            ++result.rows;
        }
        if (!result.cancelled && progress)
            progress(rows, rows);
        result.pages = FPages;
        return result;
    }

private:
    void startPage()
    {
        if (FPages > 0)
            FDevice.newPage();
        ++FPages;
        FY = 0;
        FRowsOnPage = 0;
        draw(place(FReport.pageFooter, -1), FFooterTop);
        placeAndDraw(place(FReport.pageHeader, -1));
        FPageTop = FY;
    }

    PlacedBand place(const ReportBand& band, int row) const
    {
        PlacedBand placed;
        placed.band = &band;
        const double bandHeight = band.height * FDotsY;
        double bottom = 0;
        double oneLineBottom = 0;
        for (const ReportText& box : band.texts) {
            oneLineBottom = std::max(oneLineBottom, box.top * FDotsY + FLineHeight);
            QString text = box.field.isEmpty() ? box.text : FData.text(row, box.field);
            text.replace(BandedReport::PageNumber, QString::number(FPages));
            if (text.isEmpty())
                continue;
            const double left = box.left * FDotsX;
            const double width = box.width > 0 ? box.width * FDotsX : FBodyWidth - left;
            auto layout = std::make_unique<QTextLayout>(layoutText(text), FReport.font, &FDevice);
            QTextOption option(Qt::AlignLeft);
            option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
            layout->setTextOption(option);
            double height = 0;
            layout->beginLayout();
            for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
                line.setLineWidth(std::max(width, 1.0));
                line.setPosition(QPointF(0, height));
                height += line.height();
            }
            layout->endLayout();
            const double top = box.top * FDotsY;
            bottom = std::max(bottom, top + height);
            placed.texts.push_back({std::move(layout), QPointF(left, top)});
        }
        // Under its tallest text a band keeps the blank space it has with one-line texts, so that
        // a row of two lines, even one that fits its boxes, stays apart from the next.
        placed.height = std::max(bandHeight, bottom + std::max(0.0, bandHeight - oneLineBottom));
        return placed;
    }

    void draw(const PlacedBand& band, double y)
    {
        for (const PlacedText& text : band.texts)
            text.layout->draw(&FPainter, text.origin + QPointF(0, y));
        for (const ReportRule& rule : band.band->rules) {
            QPen pen(Qt::black);
            pen.setWidthF(rule.penWidth * FDotsY);
            FPainter.save();
            FPainter.setPen(pen);
            const double middle = y + (rule.top + rule.height / 2) * FDotsY;
            FPainter.drawLine(
                QPointF(rule.left * FDotsX, middle), QPointF((rule.left + rule.width) * FDotsX, middle));
            FPainter.restore();
        }
    }

    void placeAndDraw(const PlacedBand& band)
    {
        draw(band, FY);
        FY += band.height;
    }

    void drawDetail(const PlacedBand& band)
    {
        if (FY + band.height > FBodyHeight) {
            // Move the row to a fresh page, unless it is taller than any page could hold and
            // this page has no row yet: then splitting starts here.
            const bool fitsFreshPage = band.height <= FBodyHeight - FPageTop;
            if (fitsFreshPage || FRowsOnPage > 0)
                startPage();
            if (FY + band.height > FBodyHeight) {
                drawSplit(band);
                return;
            }
        }
        placeAndDraw(band);
        ++FRowsOnPage;
    }

    // A row taller than a page: its text lines go onto as many pages as they need, each line
    // whole; the rules of the band are drawn on the first part.
    void drawSplit(const PlacedBand& band)
    {
        struct Line {
            QTextLine line;
            QPointF origin;
            double top;
            double bottom;
            bool drawn;
        };
        std::vector<Line> lines;
        for (const PlacedText& text : band.texts)
            for (int i = 0; i < text.layout->lineCount(); ++i) {
                const QTextLine line = text.layout->lineAt(i);
                const double top = text.origin.y() + line.y();
                lines.push_back({line, text.origin, top, top + line.height(), false});
            }
        std::sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) { return a.top < b.top; });
        double offset = 0;
        for (bool first = true;; first = false) {
            const double room = FBodyHeight - FY;
            bool any = false;
            for (Line& line : lines) {
                // A single line higher than a page is drawn all the same, so that the row ends.
                if (line.drawn || line.top < offset || (line.bottom - offset > room && any))
                    continue;
                line.line.draw(&FPainter, line.origin + QPointF(0, FY - offset));
                line.drawn = true;
                any = true;
            }
            if (first) {
                PlacedBand rulesOnly;
                rulesOnly.band = band.band;
                draw(rulesOnly, FY);
            }
            ++FRowsOnPage;
            const auto waiting
                = std::find_if(lines.begin(), lines.end(), [](const Line& l) { return !l.drawn; });
            if (waiting == lines.end()) {
                FY = std::min(FBodyHeight, FY + band.height - offset);
                return;
            }
            offset = waiting->top;
            startPage();
        }
    }

    const BandedReport& FReport;
    QPainter& FPainter;
    QPagedPaintDevice& FDevice;
    const ReportData& FData;
    const double FDotsX;
    const double FDotsY;
    const double FBodyWidth;
    const double FFooterTop;
    const double FBodyHeight;
    const double FLineHeight;
    int FPages = 0;
    int FRowsOnPage = 0;
    double FY = 0;
    double FPageTop = 0;
};

} // namespace

const QString BandedReport::PageNumber = QStringLiteral("{page}");

QPageLayout BandedReport::pageLayout() const
{
    return QPageLayout(pageSize, orientation, margins, QPageLayout::Millimeter);
}

BandedReport::Result BandedReport::paint(
    QPainter& painter, QPagedPaintDevice& device, const ReportData& data, const Progress& progress) const
{
    return Painter(*this, painter, device, data).run(progress);
}
