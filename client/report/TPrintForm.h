#pragma once

#include "reports/AssetReport.h"

class QWidget;

// The asset report as the client outputs it: to the default printer, in a preview, or as PDF.
class TPrintForm final : public AssetReport
{
public:
    // The default printer, without a dialog; no pages and nothing done when there is no printer.
    BandedReport::Result print(const BandedReport::Progress& progress = {});
    // A modal preview; returns when it is closed.
    void preview(QWidget* parent, const BandedReport::Progress& progress = {});
};
