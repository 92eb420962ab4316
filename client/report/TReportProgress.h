#pragma once

#include "platform/report/BandedReport.h"

#include <QString>

#include <memory>

class QProgressDialog;
class QWidget;

// The progress window of a long piece of work (a report being printed, previewed or written, an
// import): it appears once the work has taken longer than about a second, keeps the windows
// answering from then on, and its Cancel button stops the work.
class TReportProgress final
{
public:
    TReportProgress(
        QWidget* parent, const QString& label, const QString& title = QStringLiteral("Asset report"));
    ~TReportProgress();
    TReportProgress(const TReportProgress&) = delete;
    TReportProgress& operator=(const TReportProgress&) = delete;

    // Hand this to the work; it answers false once the operator has cancelled.
    BandedReport::Progress callback();

    // Milliseconds a report runs before the window appears; tests set 0.
    static int setDelay(int milliseconds);

private:
    bool step(int done, int total);

    std::unique_ptr<QProgressDialog> FDialog;
};
