#pragma once

#include "platform/report/BandedReport.h"
#include "platform/report/ReportPdf.h"

#include <QString>

class QWidget;
class ReportData;

// Where a report goes besides a PDF file (ReportPdf.h): the default printer or a modal preview.
// The same painting serves all three, so what is previewed is what is printed and written.
namespace ReportOutput
{

// Prints the whole report on the default printer without asking. Does nothing and answers no
// pages when there is no printer. A cancelled report is aborted: nothing of it is printed.
BandedReport::Result print(const BandedReport& report, const ReportData& data, const QString& jobName,
    const BandedReport::Progress& progress = {});

// Whether a default printer is there to print on.
bool hasDefaultPrinter();

// Shows the report in a modal preview window (object name "ReportPreview"); returns when the
// operator has closed it, or at once when the operator cancels its preparation.
void preview(const BandedReport& report, const ReportData& data, QWidget* parent,
    const BandedReport::Progress& progress = {});

} // namespace ReportOutput
