/*
 * Compares the time of a pass over IPv6 devices with one over IPv4 inside a network namespace, and
 * checks how a pass handles neighbours that never answer. run records a goal with no verdict when
 * namespaces are unavailable. Otherwise it routes 2001:db8::/64 as local on loopback so every
 * address answers. It then measures IPv4, IPv6 and mixed lists through measure, each on a new
 * SQLite inventory, and records the IPv6 / IPv4 ratio. run then calls runDeadNeighbours, which
 * adds a veth pair whose far end is silent, makes every tenth address one of those silent
 * neighbours, and records two goals: the pass time against fping -i1, and LastPing set exactly on
 * the answering devices.
 */
#include "bench/pulsar/Ipv6Devices.h"

#include "bench/pulsar/BenchDevices.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/FpingRun.h"
#include "bench/pulsar/Goals.h"
#include "bench/pulsar/PassTimer.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempInventory.h"

#include <QDir>

namespace Ipv6Devices
{

namespace
{

using BenchOutput::line;

// Addresses of the documentation prefix, which exist only inside the benchmark's namespace.
QString address6(int index)
{
    // The index is split into two hex groups, e.g. 70000 gives 70000 / 65536 + 1 = 2 and 70000 %
    // 65536 = 4464 = 0x1170, so "2001:db8::2:1170"; index 0 gives "2001:db8::1:0".
    return QStringLiteral("2001:db8::%1:%2").arg(index / 65536 + 1, 0, 16).arg(index % 65536, 0, 16);
}

// Dead neighbours: on the directly attached 2001:db8:1::/64 of veth v0, whose far end has no address.
QString silent6(int index)
{
    // Numbering starts at ::2 because ::1 is v0's own address; e.g. index 14 gives 2001:db8:1::10.
    return QStringLiteral("2001:db8:1::%1").arg(index + 2, 0, 16);
}

// The ms fields stay -1 when nothing was measured; the fping fields keep -1 and 0 when fping is
// not run. deadAnswered counts rows on the dead prefix that got a LastPing.
struct Pass {
    qint64 ms = -1;
    int answered = 0;
    int deadAnswered = 0;
    QString problem;
    qint64 fpingMs = -1;
    int fpingAnswered = 0;
};

// One pass inside the namespace over a fresh SQLite inventory of the addresses (rate 0: the
// server's default), and fping at fpingInterval (-1: none) on the same list.
Pass measure(
    const NetNamespace& space, const QStringList& addresses, int rate, int dead = 0, int fpingInterval = -1)
{
    Pass pass;
    try {
        const TempInventory temporary(DbEngine::SQLite, TempInventory::Contents::Empty);
        const QString inventory = temporary.connectionString();
        BenchDevices::fillInventory(inventory, addresses);
        const QString ini
            = PassTimer::writeSettings(temporary.folder(), inventory, {PassTimer::BenchParallel, rate});
        QString lastStatus;
        // Only the timed pass runs inside the namespace; the row counts afterwards read the
        // inventory from outside it.
        space.run([&] { pass.ms = PassTimer::time(ini, inventory, lastStatus); });
        pass.answered = PassTimer::countRows(inventory, QStringLiteral("LastPing is not null"));
        // The pattern matches silent6 addresses alone, since every address6 address starts
        // 2001:db8:: and never 2001:db8:1::.
        pass.deadAnswered = PassTimer::countRows(
            inventory, QStringLiteral("IPAddress like '2001:db8:1::%' and LastPing is not null"));
        // Expects exactly the live devices to answer, e.g. 100 addresses with 10 dead must give 90
        // answered and 0 dead.
        if (pass.answered != addresses.size() - dead || pass.deadAnswered != 0)
            pass.problem = QStringLiteral("%1 of %2 answered; last status: %3")
                               .arg(pass.answered)
                               .arg(addresses.size() - dead)
                               .arg(lastStatus);
        if (fpingInterval >= 0) {
            const QString list = QDir(temporary.folder()).filePath(QStringLiteral("addresses.txt"));
            BenchDevices::writeList(list, addresses);
            const FpingRun::Result fping
                = FpingRun::run(list, int(addresses.size()), fpingInterval, space.execPrefix());
            pass.fpingMs = fping.ms;
            pass.fpingAnswered = fping.answered;
            // An fping problem replaces any problem the pass itself reported.
            if (!fping.problem.isEmpty())
                pass.problem = fping.problem;
        }
    } catch (const std::exception& error) {
        // An exception keeps whatever fields were filled before it, and the message becomes the
        // problem.
        pass.problem = QString::fromUtf8(error.what());
    }
    return pass;
}

void runDeadNeighbours(int count, bool withFping, Goals& goals)
{
    const QString goal
        = QStringLiteral("IPv6, N=%1, 10% dead neighbours: parallel pass <= 0.5 x fping -i1").arg(count);
    try {
        const NetNamespace space;
        // With duplicate address detection off, v0's address is usable at once instead of staying
        // tentative.
        for (const char* key : {"net.ipv6.conf.all.accept_dad", "net.ipv6.conf.default.accept_dad"})
            space.setSysctl(QString::fromLatin1(key), QStringLiteral("0"));
        const auto words = [](const char* text) { return QString::fromLatin1(text).split(u' '); };
        // A local route for the whole /64 makes every address6 address answer on loopback.
        space.ip(words("-6 route add local 2001:db8::/64 dev lo"));
        // v1 gets no address, so neighbour discovery for any other address on v0's /64 gets no
        // reply.
        space.ip(words("link add v0 type veth peer name v1"));
        space.ip(words("-6 addr add 2001:db8:1::1/64 dev v0"));
        space.ip(words("link set v0 up"));
        space.ip(words("link set v1 up"));
        QStringList addresses;
        for (int i = 0; i < count; ++i)
            addresses << (i % 10 == 0 ? silent6(i / 10) : address6(i));
        // The number of dead devices rounds up to match those indices, e.g. count 25 has indices
        // 0, 10 and 20, and (25 + 9) / 10 = 3.
        const int dead = (count + 9) / 10;
        line(QStringLiteral("N = %1 IPv6 devices, %2 of them dead neighbours on a directly attached /64, "
                            "Parallel=%3 at the default rate, inside network namespace %4:")
                 .arg(count)
                 .arg(dead)
                 .arg(PassTimer::BenchParallel)
                 .arg(space.name()));
        // Rate 0 leaves the server's default rate; fping runs at interval 1 only when asked for.
        const Pass pass = measure(space, addresses, 0, dead, withFping ? 1 : -1);
        line(QStringLiteral("  %1 %2   (%3 answered, %4 dead ones)")
                 .arg(QStringLiteral("pass"), -58)
                 .arg(BenchOutput::ms(pass.ms), 9)
                 .arg(pass.answered - pass.deadAnswered)
                 .arg(pass.deadAnswered));
        if (withFping)
            line(QStringLiteral("  %1 %2   (%3 answered)   pass / fping %4 (goal <= 0.5)")
                     .arg(FpingRun::label(1), -58)
                     .arg(BenchOutput::ms(pass.fpingMs), 9)
                     .arg(pass.fpingAnswered)
                     .arg(BenchOutput::ratio(pass.ms, pass.fpingMs)));
        if (!pass.problem.isEmpty())
            line(QStringLiteral("    note: ") + pass.problem);
        // The goal gets a verdict only when both times were measured: pass / fping must be at most
        // 0.5.
        goals.add(goal,
            QStringLiteral("%1 / %2 = %3")
                .arg(BenchOutput::ms(pass.ms), BenchOutput::ms(pass.fpingMs),
                    BenchOutput::ratio(pass.ms, pass.fpingMs)),
            pass.ms >= 0 && pass.fpingMs >= 0
                ? std::optional(BenchOutput::ratioValue(pass.ms, pass.fpingMs) <= 0.5)
                : std::nullopt);
        const int live = pass.answered - pass.deadAnswered;
        goals.add(
            QStringLiteral("IPv6, 10% dead neighbours: LastPing of every answering device, of no dead one"),
            QStringLiteral("%1 of %2 answering, %3 of %4 dead")
                .arg(live)
                .arg(count - dead)
                .arg(pass.deadAnswered)
                .arg(dead),
            pass.ms >= 0 ? std::optional(live == count - dead && pass.deadAnswered == 0) : std::nullopt);
    } catch (const std::exception& error) {
        line(QStringLiteral("IPv6 dead neighbours: skipped: ") + QString::fromUtf8(error.what()));
        goals.add(goal, QStringLiteral("failed: ") + QString::fromUtf8(error.what()), std::nullopt);
    }
}

} // namespace

void run(int count, int uncappedRate, bool withFping, Goals& goals)
{
    const QString unavailable = NetNamespace::unavailableReason();
    const QString goal
        = QStringLiteral("IPv6, N=%1: parallel pass (uncapped) <= 1.2 x the same over IPv4").arg(count);
    // Without namespaces both parts are skipped, the dead-neighbour one included, since the
    // function returns early here.
    if (!unavailable.isEmpty()) {
        line(QStringLiteral("IPv6 devices: skipped: ") + unavailable);
        goals.add(goal, QStringLiteral("skipped: ") + unavailable, std::nullopt);
        return;
    }
    try {
        const NetNamespace space;
        // Only the loopback route is added here; the veth pair belongs to the dead-neighbour part.
        space.ip(QString::fromLatin1("-6 route add local 2001:db8::/64 dev lo").split(u' '));
        QStringList ipv4 = BenchDevices::answering(count);
        QStringList ipv6;
        for (int i = 0; i < count; ++i)
            ipv6 << address6(i);
        QStringList mixed;
        // Odd indices take the IPv6 address and even ones the IPv4 address of the same index, so
        // each device appears once, e.g. i = 3 gives address6(3).
        for (int i = 0; i < count; ++i)
            mixed << (i % 2 ? ipv6[i] : ipv4[i]);

        line(QStringLiteral("N = %1 answering devices, Parallel=%2, Rate=%3, inside network namespace %4:")
                 .arg(count)
                 .arg(PassTimer::BenchParallel)
                 .arg(uncappedRate)
                 .arg(space.name()));
        const Pass four = measure(space, ipv4, uncappedRate);
        // fping runs only on the IPv6 list, at interval 0.
        const Pass six = measure(space, ipv6, uncappedRate, 0, withFping ? 0 : -1);
        const Pass both = measure(space, mixed, uncappedRate);
        // The entries hold references to four, six and both, which outlive the loop.
        const struct {
            const char* label;
            const Pass& pass;
        } passes[]
            = {{"IPv4 (127.x.y.z)", four}, {"IPv6 (2001:db8::/64)", six}, {"half each, one pass", both}};
        for (const auto& each : passes) {
            line(QStringLiteral("  %1 %2   (%3 answered)   / IPv4 %4")
                     .arg(QString::fromLatin1(each.label), -58)
                     .arg(BenchOutput::ms(each.pass.ms), 9)
                     .arg(each.pass.answered)
                     .arg(BenchOutput::ratio(each.pass.ms, four.ms)));
            if (!each.pass.problem.isEmpty())
                line(QStringLiteral("    note: ") + each.pass.problem);
        }
        if (withFping)
            line(QStringLiteral("  %1 %2   (%3 answered)   IPv6 pass / fping %4")
                     .arg(FpingRun::label(0) + QStringLiteral(" on the IPv6 list"), -58)
                     .arg(BenchOutput::ms(six.fpingMs), 9)
                     .arg(six.fpingAnswered)
                     .arg(BenchOutput::ratio(six.ms, six.fpingMs)));
        // The verdict needs both times measured, and IPv6 must be at most 1.2 times IPv4.
        goals.add(goal,
            QStringLiteral("%1 / %2 = %3")
                .arg(BenchOutput::ms(six.ms), BenchOutput::ms(four.ms), BenchOutput::ratio(six.ms, four.ms)),
            six.ms >= 0 && four.ms >= 0 ? std::optional(BenchOutput::ratioValue(six.ms, four.ms) <= 1.2)
                                        : std::nullopt);
    } catch (const std::exception& error) {
        line(QStringLiteral("IPv6 devices: skipped: ") + QString::fromUtf8(error.what()));
        goals.add(goal, QStringLiteral("failed: ") + QString::fromUtf8(error.what()), std::nullopt);
    }
    // Runs whether or not the comparison above threw, since its exception is caught just before.
    runDeadNeighbours(count, withFping, goals);
}

} // namespace Ipv6Devices
