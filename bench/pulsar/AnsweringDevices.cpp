/*
 * Times one ping pass over N loopback devices that all answer, in three ways, and compares it with
 * lower limits and with fping. run builds the address list once and gives it to every measurement:
 * three passes through PassTimer, each on its own empty SQLite inventory, then EchoLimit's
 * echo-only and echo-plus-update limits, then two fping runs. Each measurement prints one aligned
 * line and stores its milliseconds in Figures. Later lines print ratios against figures stored
 * earlier, so the order of steps in run matters.
 */
#include "bench/pulsar/AnsweringDevices.h"

#include "bench/pulsar/BenchDevices.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/EchoLimit.h"
#include "bench/pulsar/FpingRun.h"
#include "bench/pulsar/PassTimer.h"
#include "settings/PulsarSettings.h"
#include "tests/support/TempInventory.h"

#include <QDir>
#include <QTemporaryDir>

namespace AnsweringDevices
{

namespace
{

using BenchOutput::line;
using BenchOutput::ms;
using BenchOutput::ratio;

// One pass on a fresh SQLite inventory; its line, and a note when not every device answered.
qint64 pass(const QString& caption, const QStringList& addresses, PassTimer::Pace pace)
{
    // Each pass gets a fresh empty inventory, so no pass finds rows or ping times left by another.
    const TempInventory inventory(DbEngine::SQLite, TempInventory::Contents::Empty);
    const PassTimer::Result result
        = PassTimer::runFresh(inventory.folder(), inventory.connectionString(), addresses, pace);
    // A field width of -58 left-aligns the caption in 58 columns and the time is right-aligned in
    // 9, so the printed lines form columns.
    line(QStringLiteral("  %1 %2").arg(caption, -58).arg(ms(result.ms), 9));
    if (!result.problem.isEmpty())
        line(QStringLiteral("    note: ") + result.problem);
    // The time is returned even when the note reports devices that did not answer.
    return result.ms;
}

qint64 limit(const QString& caption, const EchoLimit::Result& result, int count)
{
    line(QStringLiteral("  %1 %2   (%3 of %4 answered)")
             .arg(caption, -58)
             .arg(ms(result.ms), 9)
             .arg(result.answered)
             .arg(count));
    if (!result.problem.isEmpty())
        line(QStringLiteral("    note: ") + result.problem);
    // Gives -1 when a problem was reported or fewer than count answered (e.g. 998 of 1000), so a
    // short run never stands as the limit.
    return result.problem.isEmpty() && result.answered == count ? result.ms : -1;
}

qint64 fping(const QString& list, int count, int intervalMs, const Figures& figures)
{
    const FpingRun::Result result = FpingRun::run(list, count, intervalMs);
    line(QStringLiteral("  %1 %2   (%3 answered)   parallel default / fping %4, uncapped / fping %5")
             .arg(FpingRun::label(intervalMs), -58)
             .arg(ms(result.ms), 9)
             .arg(result.answered)
             .arg(ratio(figures.defaultRate, result.ms), ratio(figures.uncapped, result.ms)));
    if (!result.problem.isEmpty())
        line(QStringLiteral("    note: ") + result.problem);
    return result.ms;
}

void measureLimit(const QStringList& addresses, Figures& figures)
{
    const int count = int(addresses.size());
    figures.echoOnly = limit(QStringLiteral("limit (a): echo only, %1 in flight").arg(EchoLimit::Window),
        EchoLimit::echoOnly(addresses), count);
    const TempInventory inventory(DbEngine::SQLite, TempInventory::Contents::Empty);
    // Unlike the passes, this inventory is filled with the same addresses first, so the update has
    // a row for each echo.
    BenchDevices::fillInventory(inventory.connectionString(), addresses);
    figures.limit = limit(QStringLiteral("limit (b): echo + one update a row, one transaction"),
        EchoLimit::echoAndUpdate(addresses, inventory.connectionString()), count);
    // This reads figures.uncapped, so run calls measureLimit only after the uncapped pass.
    line(QStringLiteral("  parallel uncapped / limit (b): %1 (goal <= 3; judged on the uncapped pass)")
             .arg(ratio(figures.uncapped, figures.limit)));
}

} // namespace

Figures run(int count, int uncappedRate, bool withFping)
{
    Figures figures;
    const QStringList addresses = BenchDevices::answering(count);
    line(QStringLiteral("N = %1 answering devices on 127.0.x.y (SQLite in %2)")
             .arg(count)
             .arg(QDir::tempPath()));
    // The pace is Parallel then Rate: {1, 0} means one request in flight at rate 0, which the next
    // caption prints as PulsarSettings::DefaultRate.
    figures.sequential = pass(QStringLiteral("pass, one at a time"), addresses, {1, 0});
    figures.defaultRate = pass(QStringLiteral("pass, Parallel=%1 Rate=%2 (default, what a user gets)")
                                   .arg(PassTimer::BenchParallel)
                                   .arg(PulsarSettings::DefaultRate),
        addresses, {PassTimer::BenchParallel, 0});
    figures.uncapped = pass(QStringLiteral("pass, Parallel=%1 Rate=%2 (uncapped)")
                                .arg(PassTimer::BenchParallel)
                                .arg(uncappedRate),
        addresses, {PassTimer::BenchParallel, uncappedRate});
    line(QStringLiteral("  one at a time / parallel: %1 at the default rate, %2 uncapped")
             .arg(ratio(figures.sequential, figures.defaultRate),
                 ratio(figures.sequential, figures.uncapped)));
    measureLimit(addresses, figures);
    if (withFping) {
        QTemporaryDir folder;
        const QString list = QDir(folder.path()).filePath(QStringLiteral("addresses.txt"));
        BenchDevices::writeList(list, addresses);
        // Both fping lines divide the stored parallel figures by fping's time, so they run last.
        // The 1 and 0 are the interval in ms, giving a paced run and a flood.
        figures.fpingPaced = fping(list, count, 1, figures);
        figures.fpingFlood = fping(list, count, 0, figures);
    }
    return figures;
}

} // namespace AnsweringDevices
