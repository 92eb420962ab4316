// The printer and the preview of the asset report: the part of TPrintForm that needs widgets, in a
// library of its own, so that writing the report as PDF (vigilo-admin) does not.
#include "client/report/TPrintForm.h"

#include "platform/report/ReportOutput.h"

BandedReport::Result TPrintForm::Print(const BandedReport::Progress& progress)
{
    return ReportOutput::print(FReport, *this, ReportTitle, progress);
}

void TPrintForm::Preview(QWidget* parent, const BandedReport::Progress& progress)
{
    ReportOutput::preview(FReport, *this, parent, progress);
}
