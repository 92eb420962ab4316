// pulsar-bench: what one ping pass of the server costs, against what it cannot go below.
//
// For each N (default 100 1000 10000) it times one pass of the server's own cycle code over N
// answering devices on 127.0.x.y in a fresh SQLite inventory: one at a time, then with 1000 in
// flight at the default rate and at an uncapped one (--rate, default 1000000); the physical limit
// in the same run (echo only, and echo plus one update a row in one transaction); and fping -i1
// and -i0 on the same list. For the largest N it then times the parallel pass over devices of
// which every tenth is silent, inside network namespaces of its own (root only) with the silent
// ones behind ARP off and ARP on, a pass over 1000 addresses and 20 names whose name server never
// answers, the passes on PostgreSQL (when VIGILO_TEST_PG is set, see scripts/with-postgres), and
// the peak memory of the real pulsar program, 1 to 3 real servers sharing one PostgreSQL inventory
// (one of them killed in the middle of a pass), the real server's web view under a scrape every
// second at each N, and ends with the goals met or not. The latency history's cost is timed too:
// the uncapped pass with it against without, its bytes per device-hour, and the time to fold
// those hours into days with the bytes per device-day; and 90 days of history of 10,000 devices
// against a budget of bytes, with the time of a day's fold and the chart's reading of a year
// (--history-only runs that part alone). Only
// 127.0.0.0/8 is pinged outside those namespaces.
#include "bench/common/BenchFigures.h"
#include "bench/pulsar/AnsweringDevices.h"
#include "bench/pulsar/BenchOptions.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/Goals.h"
#include "bench/pulsar/HistoryBudget.h"
#include "bench/pulsar/HistoryCost.h"
#include "bench/pulsar/Ipv6Devices.h"
#include "bench/pulsar/NamedDevices.h"
#include "bench/pulsar/PostgresPasses.h"
#include "bench/pulsar/ServerMemory.h"
#include "bench/pulsar/SharedServers.h"
#include "bench/pulsar/SilentDevices.h"
#include "bench/pulsar/WebScrapes.h"

#include <QCoreApplication>

#include <algorithm>
#include <cstdio>

namespace
{

using BenchOutput::line;

void addLimitGoal(Goals& goals, const AnsweringDevices::Figures& figures)
{
    goals.add(QStringLiteral("answering: parallel pass (uncapped) <= 3 x limit (b)"),
        QStringLiteral("%1 / %2 = %3")
            .arg(BenchOutput::ms(figures.uncapped), BenchOutput::ms(figures.limit),
                BenchOutput::ratio(figures.uncapped, figures.limit)),
        figures.uncapped >= 0 && figures.limit >= 0
            ? std::optional(BenchOutput::ratioValue(figures.uncapped, figures.limit) <= 3)
            : std::nullopt);
}

void measureServer(int count, Goals& goals)
{
    line(QStringLiteral("real pulsar process, N = %1:").arg(count));
    qint64 peak = -1;
    for (const int parallel : {1, 1000})
        peak = std::max(peak, ServerMemory::measure(count, parallel).peakKiB);
    goals.add(QStringLiteral("peak memory of pulsar (Parallel 1 and 1000) < 40 MB"),
        QStringLiteral("%1 MB").arg(peak * 1024 / 1e6, 0, 'f', 1),
        peak >= 0 ? std::optional(peak * 1024 < 40'000'000) : std::nullopt);
}

void printOwnPeak()
{
    line(QStringLiteral("bench process peak RSS (all passes in this process): %1 MB")
             .arg(BenchFigures::peakRssKiB() * 1024 / 1e6, 0, 'f', 1));
}

void skipped(Goals& goals, const QString& part, const QString& option)
{
    line(QStringLiteral("%1: skipped: %2").arg(part, option));
    goals.add(part, QStringLiteral("skipped: ") + option, std::nullopt);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const std::optional<BenchOptions> options = BenchOptions::parse(app.arguments().mid(1));
    if (!options) {
        std::fputs(qPrintable(BenchOptions::usage()), stderr);
        return 2;
    }
    const int largest = *std::max_element(options->counts.begin(), options->counts.end());
    if (options->webOnly) {
        Goals goals;
        for (const int count : options->counts)
            WebScrapes::run(count, goals);
        goals.print(largest);
        return 0;
    }
    if (options->historyOnly) {
        Goals goals;
        HistoryBudget::run(options->sqliteHistory, options->postgres, goals);
        goals.print(largest);
        return 0;
    }
    AnsweringDevices::Figures figures;
    for (const int count : options->counts) {
        const AnsweringDevices::Figures these = AnsweringDevices::run(count, options->rate, options->fping);
        if (count == largest)
            figures = these;
    }
    Goals goals;
    addLimitGoal(goals, figures);
    HistoryCost::run(largest, options->rate, options->postgres, goals);
    if (options->historyBudget)
        HistoryBudget::run(options->sqliteHistory, options->postgres, goals);
    else
        skipped(goals, QStringLiteral("history in a budget"), QStringLiteral("--no-history-budget"));
    if (options->namespaces) {
        SilentDevices::run(largest, goals);
        NamedDevices::run(std::min(largest, 1000), goals);
        // IPv6 at every size asked for: its goals are judged at each.
        for (const int count : options->counts)
            Ipv6Devices::run(count, options->rate, options->fping, goals);
    } else {
        skipped(goals, QStringLiteral("10% silent"), QStringLiteral("--no-namespace"));
        skipped(goals, QStringLiteral("names with a silent name server"), QStringLiteral("--no-namespace"));
        skipped(goals, QStringLiteral("IPv6 devices"), QStringLiteral("--no-namespace"));
    }
    if (options->postgres)
        PostgresPasses::run(largest, options->rate, figures.limit, goals);
    else
        skipped(goals, QStringLiteral("PostgreSQL <= 1.3 x SQLite"), QStringLiteral("--no-postgres"));
    if (options->shared)
        SharedServers::run(largest, options->rate, goals);
    else
        skipped(goals, QStringLiteral("several servers"), QStringLiteral("--no-shared"));
    printOwnPeak();
    if (options->server)
        measureServer(largest, goals);
    else
        skipped(goals, QStringLiteral("peak memory of pulsar < 40 MB"), QStringLiteral("--no-server"));
    // The web view at every size asked for: its goals are set for 10,000 and 60,000 devices.
    if (options->web) {
        for (const int count : options->counts)
            WebScrapes::run(count, goals);
    } else {
        skipped(goals, QStringLiteral("web view"), QStringLiteral("--no-web"));
    }
    goals.print(largest);
    return 0;
}
