#pragma once

#include "platform/report/BandedReport.h"

#include <QString>

class ReportData;

// A report written as a PDF file: the same painting as the printer's and the preview's, without
// any widget, so that a command-line tool can write reports too.
namespace ReportOutput
{

// Writes the report as a PDF file. The file is replaced only when the whole report has been
// written; a cancelled report leaves it as it was. Throws ReportError when it cannot be written.
BandedReport::Result writePdf(const BandedReport& report, const ReportData& data, const QString& fileName,
    const QString& title, const BandedReport::Progress& progress = {});

} // namespace ReportOutput
