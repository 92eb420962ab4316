/*
 * Runs one to three real pulsar servers against a single PostgreSQL inventory and checks how they
 * share the work. Installation fills the inventory and adds a statement-level trigger that stamps
 * every update of AssetList into UpdateClock. It then starts each server from its own folder, and
 * a pass's time is the span of those stamps. interval runs 1, 2 and 3 servers and checks that each
 * device was written exactly once. killedServer kills one of three servers mid-pass and checks
 * that the rest still write every device once. run records goals for both, and for the speed-up of
 * three servers over one, uncapped and at the default rate.
 */
#include "bench/pulsar/SharedServers.h"

#include "bench/pulsar/BenchDevices.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/Goals.h"
#include "bench/pulsar/PassTimer.h"
#include "bench/pulsar/ServerProcess.h"
#include "platform/db/DbConnection.h"
#include "settings/PulsarSettings.h"
#include "tests/support/PingWrites.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempInventory.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <memory>
#include <vector>

namespace SharedServers
{

namespace
{

using BenchOutput::line;

// How long the servers may take over every device, at the most.
constexpr int WaitMs = 180000;
// waitForAll polls every 100 ms; waitForFirstClaim polls ten times as often.
constexpr int PollMs = 100;

// Servers on one inventory of count answering devices, started together; a clock of the
// database stamps every update statement (claims and writes), so that the interval's work is
// timed from the first claim to the last write, whatever the servers' start-up took.
class Installation
{
public:
    // The servers start only after the trigger is in place, so even their first claim is stamped.
    Installation(int count, int servers, PassTimer::Pace pace)
        : FInventory(DbEngine::PostgreSQL, TempInventory::Contents::Empty)
        , FCount(count)
    {
        BenchDevices::fillInventory(FInventory.connectionString(), BenchDevices::answering(count));
        FDb.setConnectionString(FInventory.connectionString());
        FDb.open();
        FWrites = std::make_unique<PingWrites>(FDb);
        FDb.execute(
            QStringLiteral("create table UpdateClock (At timestamptz not null default clock_timestamp())"));
        FDb.execute(QStringLiteral("create function UpdateClocked() returns trigger language plpgsql as "
                                   "$$ begin insert into UpdateClock default values; return null; end $$"));
        // The trigger stamps once per statement, not per row: a claim of 1000 rows adds one row to
        // UpdateClock.
        FDb.execute(QStringLiteral("create trigger UpdateClocked after update on AssetList "
                                   "for each statement execute function UpdateClocked()"));
        FDb.execute(QStringLiteral("vacuum analyze AssetList"));
        for (int i = 0; i < servers; ++i)
            start(i, pace);
    }

    ~Installation()
    {
        // Each server is stopped in turn with a 10 s allowance. Servers that failed to start are
        // in FServers too.
        for (const auto& server : FServers)
            server->stop(10000);
    }

    bool started() const { return FStarted; }
    // Waits until every device has been written; false when the time ran out.
    bool waitForAll()
    {
        const QDeadlineTimer deadline(WaitMs);
        while (!deadline.hasExpired()) {
            // written counts devices with at least one write, so a device written twice does not
            // bring the count to FCount early.
            if (written() == FCount)
                return true;
            QThread::msleep(PollMs);
        }
        return false;
    }
    // Waits until the servers have claimed their first devices.
    bool waitForFirstClaim()
    {
        const QDeadlineTimer deadline(WaitMs);
        while (!deadline.hasExpired()) {
            if (updates() > 0)
                return true;
            // Polling is finer here, so killedServer's 2 s wait starts close to the first claim.
            QThread::msleep(PollMs / 10);
        }
        return false;
    }
    int written() { return int(FWrites->perDevice().size()); }
    void kill(int server) { FServers[std::size_t(server)]->kill(); }
    // From the first claim to the last write.
    qint64 spanMs()
    {
        DbRows rows
            = FDb.run(QStringLiteral("select extract(epoch from max(At) - min(At)) * 1000 from UpdateClock"));
        // Example: stamps at 10.000 s and 14.250 s give 4250 ms.
        return rows.next() ? qint64(rows.value(0).toDouble()) : -1;
    }
    // Fewest and most writes of a device, and the devices written exactly once.
    struct Writes {
        int fewest = 0;
        int most = 0;
        int once = 0;
    };
    Writes writes()
    {
        const QHash<qint64, int> perDevice = FWrites->perDevice();
        Writes figures;
        // A device never written has no entry in perDevice, so fewer entries than FCount mean the
        // fewest writes is 0: 998 of 1000 written gives 0.
        if (perDevice.size() < FCount)
            figures.fewest = 0;
        else if (!perDevice.isEmpty())
            figures.fewest = *std::min_element(perDevice.cbegin(), perDevice.cend());
        if (!perDevice.isEmpty())
            figures.most = *std::max_element(perDevice.cbegin(), perDevice.cend());
        // once equals count only when no device was missed or written twice.
        figures.once = int(std::count(perDevice.cbegin(), perDevice.cend(), 1));
        return figures;
    }

private:
    void start(int index, PassTimer::Pace pace)
    {
        const QString folder = QDir(FInventory.folder()).filePath(QStringLiteral("server-%1").arg(index));
        QDir().mkpath(folder);
        const QString copy = ServerProcess::copyInto(folder);
        PassTimer::writeSettings(folder, FInventory.connectionString(), pace);
        auto server = std::make_unique<ProcessRunner>();
        server->setEnvironment(ServerProcess::environmentIn(folder));
        // FStarted stays false after the first failure. A failed copy skips start, but the server
        // is kept so the destructor still stops every entry.
        FStarted = FStarted && !copy.isEmpty() && server->start(copy);
        FServers.push_back(std::move(server));
    }
    int updates()
    {
        DbRows rows = FDb.run(QStringLiteral("select count(*) from UpdateClock"));
        return rows.next() ? rows.value(0).toInt() : 0;
    }

    TempInventory FInventory;
    int FCount = 0;
    DbConnection FDb;
    std::unique_ptr<PingWrites> FWrites;
    std::vector<std::unique_ptr<ProcessRunner>> FServers;
    bool FStarted = true;
};

QString writesText(const Installation::Writes& writes, int count)
{
    return QStringLiteral("writes per device %1..%2, %3 of %4 written once")
        .arg(writes.fewest)
        .arg(writes.most)
        .arg(writes.once)
        .arg(count);
}

struct Shared {
    qint64 ms = -1;
    bool once = false;
};

Shared interval(int count, int servers, int rate)
{
    Installation installation(count, servers, {PassTimer::BenchParallel, rate});
    Shared figures;
    // A failed start or a 180 s timeout leaves ms at -1 and once false.
    if (!installation.started() || !installation.waitForAll()) {
        line(QStringLiteral("  %1 server(s): not every device was written (%2 of %3)")
                 .arg(servers)
                 .arg(installation.written())
                 .arg(count));
        return figures;
    }
    // A write counted twice would come late: a moment for it to show.
    QThread::msleep(1000);
    const Installation::Writes writes = installation.writes();
    figures.ms = installation.spanMs();
    figures.once = writes.once == count;
    line(QStringLiteral("  %1 server(s): first claim to last write %2, %3")
             .arg(servers)
             .arg(BenchOutput::ms(figures.ms), 9)
             .arg(writesText(writes, count)));
    return figures;
}

void killedServer(int count, Goals& goals)
{
    // A pace that makes the pass last several seconds, so that the kill comes in its middle.
    const int rate = std::max(count / 18, 50);
    Installation installation(count, 3, {PassTimer::BenchParallel, rate});
    if (!installation.started() || !installation.waitForFirstClaim()) {
        line(QStringLiteral("  killed server: the servers did not start"));
        goals.add(
            QStringLiteral("killed server: its devices taken over"), QStringLiteral("failed"), std::nullopt);
        return;
    }
    // Two seconds after the first claim, server 0 is killed, and the devices it held must be taken
    // over by the other two.
    QThread::msleep(2000);
    installation.kill(0);
    QElapsedTimer since;
    since.start();
    const int before = installation.written();
    const bool all = installation.waitForAll();
    // Whole seconds from the kill to the last device written, truncated: 7900 ms reads as 7.
    const qint64 seconds = since.elapsed() / 1000;
    // The same one-second pause as in interval, so a late second write can show in the counts.
    QThread::msleep(1000);
    const Installation::Writes writes = installation.writes();
    line(QStringLiteral("  3 servers at Rate=%1, one killed 2 s into the pass with %2 of %3 devices written: "
                        "all written %4 s later; %5")
             .arg(rate)
             .arg(before)
             .arg(count)
             .arg(all ? QString::number(seconds) : QStringLiteral("not"))
             .arg(writesText(writes, count)));
    // This verdict is always given: false when time ran out or when any device was written other
    // than once.
    goals.add(QStringLiteral("killed server: every device written once, taken over after the lease"),
        QStringLiteral("%1 s, %2").arg(seconds).arg(writesText(writes, count)),
        std::optional(all && writes.once == count));
}

} // namespace

void run(int count, int uncappedRate, Goals& goals)
{
    if (!TempInventory::unavailableReason(DbEngine::PostgreSQL).isEmpty()) {
        line(QStringLiteral("several servers: skipped: VIGILO_TEST_PG not set"));
        goals.add(QStringLiteral("several servers"), QStringLiteral("skipped: VIGILO_TEST_PG not set"),
            std::nullopt);
        return;
    }
    line(QStringLiteral("N = %1 answering devices, 1 to 3 real servers on one PostgreSQL inventory, "
                        "Parallel=%2 Rate=%3 each:")
             .arg(count)
             .arg(PassTimer::BenchParallel)
             .arg(uncappedRate));
    try {
        std::vector<Shared> figures;
        // The loop always yields three entries, so figures[0] and figures[2] below exist.
        for (int servers = 1; servers <= 3; ++servers)
            figures.push_back(interval(count, servers, uncappedRate));
        goals.add(QStringLiteral("1 to 3 servers: one write per device per interval"),
            QStringLiteral("%1").arg(
                std::all_of(figures.begin(), figures.end(), [](const Shared& f) { return f.once; })
                    ? QStringLiteral("every device once")
                    : QStringLiteral("not every device once")),
            std::all_of(figures.begin(), figures.end(), [](const Shared& f) { return f.once; }));
        const qint64 one = figures[0].ms;
        const qint64 three = figures[2].ms;
        goals.add(QStringLiteral("3 servers <= 0.45 x 1 server"),
            QStringLiteral("%1 / %2 = %3")
                .arg(BenchOutput::ms(three), BenchOutput::ms(one), BenchOutput::ratio(three, one)),
            one > 0 && three >= 0 ? std::optional(BenchOutput::ratioValue(three, one) <= 0.45)
                                  : std::nullopt);
        // Uncapped on loopback the servers share the machine's cores with PostgreSQL and the
        // kernel's answers; at a rate each server keeps to, as on a real network, the work divides.
        line(QStringLiteral("  at the default Rate=%1 each:").arg(PulsarSettings::DefaultRate));
        // Rate 0 leaves the key out, so each server runs at its default, printed above as
        // PulsarSettings::DefaultRate.
        const qint64 paced = interval(count, 1, 0).ms;
        const qint64 pacedThree = interval(count, 3, 0).ms;
        goals.add(QStringLiteral("3 servers <= 0.45 x 1 server (default rate)"),
            QStringLiteral("%1 / %2 = %3")
                .arg(BenchOutput::ms(pacedThree), BenchOutput::ms(paced),
                    BenchOutput::ratio(pacedThree, paced)),
            paced > 0 && pacedThree >= 0 ? std::optional(BenchOutput::ratioValue(pacedThree, paced) <= 0.45)
                                         : std::nullopt);
        // The killed-server check runs last, adding its own goal, inside the same try.
        killedServer(count, goals);
    } catch (const std::exception& error) {
        // An exception from any installation adds a failed "several servers" goal; goals recorded
        // before it stay.
        line(QStringLiteral("several servers: failed: ") + QString::fromUtf8(error.what()));
        goals.add(QStringLiteral("several servers"),
            QStringLiteral("failed: ") + QString::fromUtf8(error.what()), std::nullopt);
    }
}

} // namespace SharedServers
