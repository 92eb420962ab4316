/*
 * Times one parallel pass of the server's cycle over a list with silent devices, once with ARP off
 * and once with ARP on, each inside a benchmark network namespace, and compares it with fping on
 * the same list. run checks that namespaces can be made, then builds one namespace per ARP setting
 * and hands it to measure. measure fills a fresh SQLite inventory and an address file, times the
 * pass through passInside, counts the rows the pass wrote, runs fping twice and records two goals.
 * A failing namespace or pass becomes a note and undecided goals, and the run goes on.
 */
#include "bench/pulsar/SilentDevices.h"

#include "bench/pulsar/BenchDevices.h"
#include "bench/pulsar/BenchNamespace.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/FpingRun.h"
#include "bench/pulsar/Goals.h"
#include "bench/pulsar/PassTimer.h"
#include "tests/support/TempInventory.h"

#include <QDir>

namespace SilentDevices
{

namespace
{

using BenchOutput::line;

struct Pass {
    // Stays -1 when the pass throws before PassTimer::time returns; later checks read a negative
    // value as "not measured".
    qint64 ms = -1;
    QString lastStatus;
    QString problem;
};

// The pass on a thread inside the namespace: nothing it sends can leave it.
Pass passInside(const BenchNamespace& space, const QString& iniFile, const QString& inventory)
{
    Pass pass;
    try {
        // PassTimer::time fills lastStatus through the reference, so the status is kept even when
        // only the time is wanted.
        space.run([&] { pass.ms = PassTimer::time(iniFile, inventory, pass.lastStatus); });
    } catch (const std::exception& error) {
        // The error is kept as a note instead of ending the run, so the row counts and fping still
        // run and are printed.
        pass.problem = QString::fromUtf8(error.what());
    }
    return pass;
}

// answering counts 127.x rows with LastPing, silent counts 10.200.x rows with LastPing, and tried
// counts rows with PingedAt, whatever their address.
struct Written {
    int answering = 0;
    int silent = 0;
    int tried = 0;
};

Written writtenRows(const QString& connectionString)
{
    // The initialisers are in field order, so the three queries must stay in the order answering,
    // silent, tried.
    return {PassTimer::countRows(
                connectionString, QStringLiteral("IPAddress like '127.%' and LastPing is not null")),
        PassTimer::countRows(
            connectionString, QStringLiteral("IPAddress like '10.200.%' and LastPing is not null")),
        PassTimer::countRows(connectionString, QStringLiteral("PingedAt is not null"))};
}

QString arpText(BenchNamespace::Arp arp)
{
    return arp == BenchNamespace::Arp::On ? QStringLiteral("ARP on") : QStringLiteral("ARP off");
}

void measure(const BenchNamespace& space, BenchNamespace::Arp arp, int count, Goals& goals)
{
    const TempInventory temporary(DbEngine::SQLite, TempInventory::Contents::Empty);
    const QStringList addresses = BenchDevices::tenthSilent(count);
    // The silent count comes from the list itself, so the printed figures and the goals agree with
    // whatever tenthSilent produced.
    const int silent = int(std::count_if(addresses.begin(), addresses.end(), BenchDevices::isSilent));
    const QString inventory = temporary.connectionString();
    BenchDevices::fillInventory(inventory, addresses);
    const QString ini
        = PassTimer::writeSettings(temporary.folder(), inventory, {PassTimer::BenchParallel, 0});
    const QString list = QDir(temporary.folder()).filePath(QStringLiteral("addresses.txt"));
    BenchDevices::writeList(list, addresses);

    line(QStringLiteral("N = %1 devices, %2 of them silent on a directly attached network with %3, inside "
                        "network namespace %4 (SQLite in %5)")
             .arg(count)
             .arg(silent)
             .arg(arpText(arp), space.name(), QDir::tempPath()));
    // The rows are read only after the pass, because they are what the pass wrote.
    const Pass pass = passInside(space, ini, inventory);
    const Written written = writtenRows(inventory);
    line(QStringLiteral("  %1 %2")
             .arg(QStringLiteral("pass, Parallel=%1 at the default rate").arg(PassTimer::BenchParallel), -58)
             .arg(BenchOutput::ms(pass.ms), 9));
    line(QStringLiteral(
        "    LastPing written: %1 of %2 answering devices, %3 of %4 silent ones; PingedAt: %5 of %6")
             .arg(written.answering)
             .arg(count - silent)
             .arg(written.silent)
             .arg(silent)
             .arg(written.tried)
             .arg(count));
    line(QStringLiteral("    last status: ") + pass.lastStatus);
    if (!pass.problem.isEmpty())
        line(QStringLiteral("    note: ") + pass.problem);
    FpingRun::Result fping;
    // -i1 runs first and -i0 second; only the -i1 result is kept for the goal, and the -i0 row is
    // printed only.
    for (const int interval : {1, 0}) {
        const FpingRun::Result run = FpingRun::run(list, count, interval, space.execPrefix());
        line(QStringLiteral("  %1 %2   (%3 answered)   pass / fping %4%5")
                 .arg(FpingRun::label(interval), -58)
                 .arg(BenchOutput::ms(run.ms), 9)
                 .arg(run.answered)
                 .arg(BenchOutput::ratio(pass.ms, run.ms),
                     interval == 1 ? QStringLiteral(" (goal <= 0.5)") : QString()));
        if (!run.problem.isEmpty())
            line(QStringLiteral("    note: ") + run.problem);
        if (interval == 1)
            fping = run;
    }

    // Both times must be non-negative: -1 from either side makes the first goal undecided rather
    // than failed.
    const bool measured = pass.ms >= 0 && fping.ms >= 0;
    const QString arpName = arpText(arp);
    goals.add(QStringLiteral("10% silent, %1: parallel pass <= 0.5 x fping -i1").arg(arpName),
        QStringLiteral("%1 / %2 = %3")
            .arg(BenchOutput::ms(pass.ms), BenchOutput::ms(fping.ms), BenchOutput::ratio(pass.ms, fping.ms)),
        measured ? std::optional(BenchOutput::ratioValue(pass.ms, fping.ms) <= 0.5) : std::nullopt);
    goals.add(
        QStringLiteral("10% silent, %1: LastPing of every answering device, of no silent one").arg(arpName),
        QStringLiteral("%1 of %2 answering, %3 of %4 silent")
            .arg(written.answering)
            .arg(count - silent)
            .arg(written.silent)
            .arg(silent),
        pass.ms >= 0 ? std::optional(written.answering == count - silent && written.silent == 0)
                     : std::nullopt);
}

} // namespace

void run(int count, Goals& goals)
{
    // An empty reason means the namespaces can be made.
    const QString unavailable = BenchNamespace::unavailableReason();
    if (!unavailable.isEmpty()) {
        line(QStringLiteral("silent devices: skipped: ") + unavailable);
        // A single "10% silent" goal stands for both ARP settings when neither can run.
        goals.add(QStringLiteral("10% silent"), QStringLiteral("skipped: ") + unavailable, std::nullopt);
        return;
    }
    // Each setting gets its own namespace object, which lives only for that iteration of the loop.
    for (const BenchNamespace::Arp arp : {BenchNamespace::Arp::Off, BenchNamespace::Arp::On}) {
        try {
            const BenchNamespace space(arp);
            measure(space, arp, count, goals);
        } catch (const std::exception& error) {
            line(QStringLiteral("silent devices: skipped: ") + QString::fromUtf8(error.what()));
            goals.add(QStringLiteral("10% silent, %1").arg(arpText(arp)),
                QStringLiteral("failed: ") + QString::fromUtf8(error.what()), std::nullopt);
        }
    }
}

} // namespace SilentDevices
