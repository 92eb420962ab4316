#include "platform/report/ReportOutput.h"

#include "platform/report/ReportError.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace ReportOutput
{

bool hasDefaultPrinter()
{
    return !QPrinterInfo::defaultPrinter().isNull();
}

BandedReport::Result print(const BandedReport& report, const ReportData& data, const QString& jobName,
    const BandedReport::Progress& progress)
{
    const QPrinterInfo info = QPrinterInfo::defaultPrinter();
    if (info.isNull())
        return {};
    QPrinter printer(info, QPrinter::HighResolution);
    printer.setDocName(jobName);
    printer.setPageLayout(report.pageLayout());
    QPainter painter;
    if (!painter.begin(&printer))
        throw ReportError(QStringLiteral("The printer \"%1\" cannot be used.").arg(info.printerName()));
    const BandedReport::Result result = report.paint(painter, printer, data, progress);
    if (result.cancelled)
        printer.abort();
    painter.end();
    return result;
}

void preview(const BandedReport& report, const ReportData& data, QWidget* parent,
    const BandedReport::Progress& progress)
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report.pageLayout());
    QPrintPreviewDialog dialog(&printer, parent);
    dialog.setObjectName(QStringLiteral("ReportPreview"));
    bool first = true;
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        QPainter painter(target);
        // Only the painting before the window shows reports progress (and lets events through):
        // a later one (another orientation) would let the preview draw the pages it replaces.
        const BandedReport::Progress steps = first ? progress : BandedReport::Progress();
        first = false;
        // Cancelled while it was being prepared: the operator does not want the preview.
        if (report.paint(painter, *target, data, steps).cancelled)
            QMetaObject::invokeMethod(&dialog, &QDialog::reject, Qt::QueuedConnection);
    });
    dialog.exec();
}

} // namespace ReportOutput
