#include "client/report/TReportProgress.h"

#include <QProgressDialog>

#include <algorithm>

namespace
{

int Delay = 1000;

} // namespace

TReportProgress::TReportProgress(QWidget* parent, const QString& label, const QString& title)
    : FDialog(std::make_unique<QProgressDialog>(label, QStringLiteral("Cancel"), 0, 1, parent))
{
    FDialog->setObjectName(QStringLiteral("ReportProgress"));
    FDialog->setWindowTitle(title);
    // Window-modal: while it shows, every step lets waiting events through (repaints, Cancel).
    FDialog->setWindowModality(Qt::WindowModal);
    FDialog->setMinimumDuration(Delay);
    FDialog->setAutoClose(false);
    FDialog->setAutoReset(false);
}

TReportProgress::~TReportProgress() = default;

int TReportProgress::setDelay(int milliseconds)
{
    const int previous = Delay;
    Delay = milliseconds;
    return previous;
}

BandedReport::Progress TReportProgress::callback()
{
    return [this](int done, int total) { return step(done, total); };
}

bool TReportProgress::step(int done, int total)
{
    if (FDialog->maximum() != total)
        FDialog->setMaximum(std::max(total, 1));
    FDialog->setValue(done);
    const bool go = !FDialog->wasCanceled();
    // A finished report takes its window away: a preview painted meanwhile must not stay blocked
    // under it, and the next painting (a preview's new orientation) starts afresh.
    if (done >= total) {
        FDialog->reset();
        FDialog->hide();
    }
    return go;
}
