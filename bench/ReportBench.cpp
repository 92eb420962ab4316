// report-bench: what the printed asset report costs for many notes.
//
// Fills an SQLite inventory with N notes of one type (one per device), then times reading the
// report query and writing the report as PDF, as the reports dialog and `vigilo-admin report`
// do, and prints the page count. Two samples: every note on one line (the page count is then
// known: 19 rows under the headings of the first page, 20 on every other), and a mix in which
// every fifth note runs to six lines and some device and site names take two.
//
//   report-bench [N ...]          (default: 5000)
#include "bench/common/BenchFigures.h"
#include "inventory/Inventory.h"
#include "platform/db/DbConnection.h"
#include "reports/AssetReport.h"
#include "tests/client/report/ReportFixture.h"
#include "tests/support/TempInventory.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>
#include <QTextStream>

#include <algorithm>
#include <vector>

namespace
{

QTextStream out(stdout);

void run(int notes, bool mixed)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    ReportFixture::addSample(db, QStringLiteral("Phone"), notes,
        mixed ? ReportFixture::Lengths::Mixed : ReportFixture::Lengths::OneLine);

    const QString file = QDir(inventory.folder()).filePath(QStringLiteral("report.pdf"));
    std::vector<double> reads;
    std::vector<double> writes;
    BandedReport::Result result;
    int progressCalls = 0;
    for (int run = 0; run < 3; ++run) {
        QElapsedTimer timer;
        timer.start();
        AssetReport form;
        form.Open(db, Inventory::selectReport(QStringLiteral("Phone")));
        reads.push_back(timer.nsecsElapsed() / 1e6);
        timer.restart();
        progressCalls = 0;
        result = form.writePdf(file, [&](int, int) { return ++progressCalls > 0; });
        writes.push_back(timer.nsecsElapsed() / 1e6);
    }
    const int expected = 1 + (std::max(notes - 19, 0) + 19) / 20;
    out << QStringLiteral("%1 notes, %2: query %3 ms, PDF %4 ms (median of 3; runs %5 / %6 / %7 ms), %8 "
                          "pages%9, %10 KiB, %11 progress calls\n")
               .arg(notes)
               .arg(mixed ? QStringLiteral("mixed lengths") : QStringLiteral("one line each"))
               .arg(BenchFigures::median(reads), 0, 'f', 1)
               .arg(BenchFigures::median(writes), 0, 'f', 0)
               .arg(writes[0], 0, 'f', 0)
               .arg(writes[1], 0, 'f', 0)
               .arg(writes[2], 0, 'f', 0)
               .arg(result.pages)
               .arg(mixed ? QString() : QStringLiteral(" (expected %1)").arg(expected))
               .arg(QFileInfo(file).size() / 1024)
               .arg(progressCalls);
    out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QList<int> counts;
    for (const QString& argument : app.arguments().mid(1))
        counts.append(argument.toInt());
    if (counts.isEmpty())
        counts = {5000};
    for (const int notes : counts) {
        run(notes, false);
        run(notes, true);
    }
    return 0;
}
