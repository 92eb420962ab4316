/*
 * Writes a report as a PDF through a save file, so that the file at the path is replaced only when
 * painting ends uncancelled and the commit succeeds. Every failure throws ReportError naming the
 * path.
 */
#include "platform/report/ReportPdf.h"

#include "platform/report/ReportError.h"

#include <QDir>
#include <QFileInfo>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

namespace ReportOutput
{

namespace
{

// PDF resolution: fine enough that positions in millimetres land within a hundredth of one.
constexpr int PdfResolution = 1200;

} // namespace

BandedReport::Result writePdf(const BandedReport& report, const ReportData& data, const QString& fileName,
    const QString& title, const BandedReport::Progress& progress)
{
    const QString path = QFileInfo(fileName).absoluteFilePath();
    // A folder is refused here, with its own message, before the save file tries to open it.
    if (QFileInfo(path).isDir())
        throw ReportError(QStringLiteral("Cannot write the report to %1: it is a folder.")
                              .arg(QDir::toNativeSeparators(path)));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Cannot write the report to %1: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    BandedReport::Result result;
    {
        QPdfWriter writer(&file);
        // 1200 dots per inch gives about 47.24 dots per millimetre, so a dot is about 0.02 mm.
        writer.setResolution(PdfResolution);
        writer.setTitle(title);
        writer.setCreator(QStringLiteral("Vigilo"));
        writer.setPageLayout(report.pageLayout());
        QPainter painter;
        if (!painter.begin(&writer))
            throw ReportError(
                QStringLiteral("Cannot write the report to %1.").arg(QDir::toNativeSeparators(path)));
        result = report.paint(painter, writer, data, progress);
        painter.end();
    }
    if (result.cancelled) {
        // The temporary file is dropped and any file already at the path stays as it was; the
        // caller learns of it from result.cancelled, not from an exception.
        file.cancelWriting();
        return result;
    }
    // Only here does the finished file take the place of the one at the path.
    if (!file.commit())
        throw ReportError(QStringLiteral("Cannot write the report to %1: %2")
                              .arg(QDir::toNativeSeparators(path), file.errorString()));
    return result;
}

} // namespace ReportOutput
