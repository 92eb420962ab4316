#pragma once

#include "platform/report/BandedReport.h"

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// The progress window of a report being printed, previewed or written: it appears once the
// report has taken longer than about a second, keeps the windows answering from then on, and
// its Cancel button stops the report.
class TReportProgress final
{
public:
    TReportProgress(QWidget* parent, const QString& label);
    ~TReportProgress();
    TReportProgress(const TReportProgress&) = delete;
    TReportProgress& operator=(const TReportProgress&) = delete;

    // Hand this to the report; it answers false once the operator has cancelled.
    BandedReport::Progress Callback();

    // Milliseconds a report runs before the window appears; tests set 0.
    static int SetDelay(int milliseconds);

private:
    bool Step(int done, int total);

    std::unique_ptr<QProgressDialog> FDialog;
};
