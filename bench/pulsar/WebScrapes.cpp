/*
 * Runs a copy of the pulsar program with its web view on a free loopback port over N answering
 * devices. It reads the pass times from the server's PingServers row, first with no requests and
 * then while /metrics is fetched each second and / every fifth second. passes polls the database
 * every 50 ms until enough passes have ended, and calls back for the fetches. fetch collects
 * request times into a Served. judge turns the medians, the busy/quiet pass ratio and the
 * peak-memory difference into goals. The peak is reset before each phase, so each phase's peak is
 * its own.
 */
#include "bench/pulsar/WebScrapes.h"

#include "bench/common/BenchFigures.h"
#include "bench/pulsar/BenchDevices.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/Goals.h"
#include "bench/pulsar/PassTimer.h"
#include "bench/pulsar/ServerMemory.h"
#include "bench/pulsar/ServerProcess.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"
#include "tests/support/HttpRequest.h"
#include "tests/support/TempInventory.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <functional>
#include <optional>
#include <vector>

namespace WebScrapes
{

namespace
{

// Passes measured in each phase, after the first one that ends in it.
constexpr int PassesPerPhase = 4;

// ms holds the times of successful requests only; bytes is the body size of the latest success;
// failed counts replies whose status is not 200.
struct Served {
    std::vector<double> ms;
    qint64 bytes = 0;
    int failed = 0;
};

void fetch(quint16 port, const QByteArray& target, Served& served)
{
    QElapsedTimer timer;
    timer.start();
    // As Prometheus and browsers ask: compressed.
    const HttpReply reply
        = httpRequest(QStringLiteral("127.0.0.1"), port, "GET", target, {{"Accept-Encoding", "gzip"}}, 30000);
    // A failed request is counted but adds no time, so the medians describe successes only.
    if (reply.status != 200) {
        ++served.failed;
        return;
    }
    served.ms.push_back(double(timer.nsecsElapsed()) / 1e6);
    // Overwritten at each success, so it shows the size of the last body served.
    served.bytes = reply.body.size();
}

// The server's row: when its last pass ended and how long it took.
std::optional<std::pair<qint64, double>> lastPass(DbConnection& db)
{
    DbRows rows = db.run(QStringLiteral("select LastPass, PassSeconds from PingServers"));
    // Only the first row is read; a null LastPass means no pass has ended yet, and the result is
    // empty.
    if (!rows.next() || rows.isNull(0))
        return std::nullopt;
    return std::pair(rows.value(0).toLongLong(), rows.value(1).toDouble());
}

// The pass times of the next passes that end (the one running when it begins is left out),
// calling each second what the phase does meanwhile. Empty when the server does not pass.
std::vector<double> passes(
    DbConnection& db, QProcess& server, int count, const std::function<void()>& eachSecond)
{
    std::vector<double> seconds;
    auto seen = lastPass(db);
    bool started = false;
    // Allows count + 2 minutes; for example, 4 passes may take at most 6 minutes.
    const QDeadlineTimer deadline(qint64(count + 2) * 60000);
    QElapsedTimer second;
    second.start();
    // The loop ends early when the deadline passes or the server stops, so the result can be
    // shorter than count.
    while (int(seconds.size()) < count && !deadline.hasExpired() && server.state() == QProcess::Running) {
        // The callback runs on this thread between polls, so a slow fetch delays the next poll.
        if (eachSecond && second.elapsed() >= 1000) {
            second.restart();
            eachSecond();
        }
        QThread::msleep(50);
        const auto now = lastPass(db);
        // Compares the pair of end time and duration; an unchanged pair means no new pass has
        // ended.
        if (!now || now == seen)
            continue;
        seen = now;
        // The pass that ended first began before the phase did.
        if (started)
            seconds.push_back(now->second);
        // Because the first end is skipped, count + 1 pass ends are needed to collect count times.
        started = true;
    }
    return seconds;
}

QString msText(const Served& served)
{
    // Reached when every request failed or none was made.
    if (served.ms.empty())
        return QStringLiteral("no answer");
    return QStringLiteral("median %1 ms, slowest %2 ms, %3 bytes with gzip (%4 requests%5)")
        .arg(BenchFigures::median(served.ms), 0, 'f', 1)
        .arg(*std::max_element(served.ms.begin(), served.ms.end()), 0, 'f', 1)
        .arg(served.bytes)
        .arg(served.ms.size())
        .arg(served.failed ? QStringLiteral(", %1 failed").arg(served.failed) : QString());
}

void judge(int count, Goals& goals, const Served& metrics, const Served& page, double quiet, double busy,
    qint64 extraKiB)
{
    const QString size = QStringLiteral("N = %1").arg(count);
    // The goals are set for 10,000 and 60,000 devices; other sizes are printed only.
    const double serveGoal = count <= 10000 ? 0.5 : 2.0;
    // A side with no successful request gives -1, so max yields the slower median; if both are
    // empty the value stays -1 and the goal is undecided.
    const double slowest = std::max(metrics.ms.empty() ? -1.0 : BenchFigures::median(metrics.ms),
        page.ms.empty() ? -1.0 : BenchFigures::median(page.ms));
    goals.add(QStringLiteral("web, %1: /metrics and / served in <= %2 s (median)").arg(size).arg(serveGoal),
        QStringLiteral("%1 s").arg(slowest / 1000, 0, 'f', 3),
        slowest >= 0 && metrics.failed + page.failed == 0 ? std::optional(slowest / 1000 <= serveGoal)
                                                          : std::nullopt);
    goals.add(QStringLiteral("web, %1: pass with a scrape each second <= 1.1 x without").arg(size),
        QStringLiteral("%1 / %2 = %3")
            .arg(BenchOutput::ms(qint64(busy * 1000)), BenchOutput::ms(qint64(quiet * 1000)),
                BenchOutput::ratio(qint64(busy * 1000), qint64(quiet * 1000))),
        quiet > 0 && busy > 0 ? std::optional(busy / quiet <= 1.1) : std::nullopt);
    // The memory goal is judged only from 60,000 devices up.
    if (count >= 60000)
        goals.add(QStringLiteral("web, %1: extra peak memory of pulsar < 25 MB").arg(size),
            QStringLiteral("%1 MB").arg(double(extraKiB) * 1024 / 1e6, 0, 'f', 1),
            extraKiB >= -1024 ? std::optional(extraKiB * 1024 < 25'000'000) : std::nullopt);
}

} // namespace

void run(int count, Goals& goals)
{
    BenchOutput::line(QStringLiteral("web view of the real pulsar process, N = %1:").arg(count));
    const TempInventory temporary(DbEngine::SQLite, TempInventory::Contents::Empty);
    const QString folder = temporary.folder();
    const QString copy = ServerProcess::copyInto(folder);
    const quint16 port = freeTcpPort();
    // An empty copy path means the program could not be copied; port 0 means no free port was
    // found.
    if (copy.isEmpty() || port == 0) {
        BenchOutput::line(QStringLiteral("  cannot copy the pulsar program, or no free port"));
        return;
    }
    const QString inventory = temporary.connectionString();
    BenchDevices::fillInventory(inventory, BenchDevices::answering(count));
    DbConnection db;
    db.setConnectionString(inventory);
    db.open();
    // Every device is due at every pass, so that each pass is a whole one.
    db.execute(QStringLiteral("update AssetList set PingInterval = 1"));
    QFile ini(PassTimer::writeSettings(folder, inventory, {1000, 0}));
    ini.open(QIODevice::Append);
    // The [Web] section is appended after writeSettings has written its contents, so the server
    // listens on the chosen port.
    ini.write("[Web]\nListen=127.0.0.1:" + QByteArray::number(port) + '\n');
    ini.close();

    QProcess server;
    if (!ServerProcess::start(server, folder, copy)) {
        BenchOutput::line(QStringLiteral("  the server did not start"));
        return;
    }
    const qint64 pid = server.processId();

    // Reset before the quiet phase, so its VmHWM reading covers only the quiet passes.
    ServerMemory::resetPeak(pid);
    const std::vector<double> quiet = passes(db, server, PassesPerPhase, {});
    const qint64 quietPeak = ServerMemory::statusKiB(pid, "VmHWM:");
    // Reset again, so the busy peak excludes what the quiet phase reached.
    ServerMemory::resetPeak(pid);
    Served metrics;
    Served page;
    int tick = 0;
    const std::vector<double> busy = passes(db, server, PassesPerPhase, [&] {
        fetch(port, "/metrics", metrics);
        // tick is 0, 5, 10 and so on when / is fetched, so the page goes out on the first call and
        // every fifth one after it.
        if (tick++ % 5 == 0)
            fetch(port, "/", page);
    });
    const qint64 busyPeak = ServerMemory::statusKiB(pid, "VmHWM:");
    ServerMemory::stop(server);

    const double quietPass = BenchFigures::median(quiet);
    const double busyPass = BenchFigures::median(busy);
    BenchOutput::line(QStringLiteral("  /metrics: %1").arg(msText(metrics)));
    BenchOutput::line(QStringLiteral("  /: %1").arg(msText(page)));
    BenchOutput::line(
        QStringLiteral("  pass (median of %1): %2 without requests, %3 with them; peak RSS %4 MB "
                       "without, %5 MB with")
            .arg(PassesPerPhase)
            .arg(BenchOutput::ms(qint64(quietPass * 1000)), BenchOutput::ms(qint64(busyPass * 1000)))
            .arg(double(quietPeak) * 1024 / 1e6, 0, 'f', 1)
            .arg(double(busyPeak) * 1024 / 1e6, 0, 'f', 1));
    judge(count, goals, metrics, page, quietPass, busyPass,
        quietPeak >= 0 && busyPeak >= 0 ? busyPeak - quietPeak : -1000000);
}

} // namespace WebScrapes
