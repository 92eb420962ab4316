/*
 * Passes the asset report and its data to ReportOutput: to the default printer under the report
 * title, or into a preview.
 */
#include "client/report/TPrintForm.h"

#include "platform/report/ReportOutput.h"

BandedReport::Result TPrintForm::print(const BandedReport::Progress& progress)
{
    return ReportOutput::print(report(), data(), ReportTitle, progress);
}

void TPrintForm::preview(QWidget* parent, const BandedReport::Progress& progress)
{
    ReportOutput::preview(report(), data(), parent, progress);
}
