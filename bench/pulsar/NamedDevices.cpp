/*
 * Times two passes of the server's cycle inside one network namespace whose name server stays
 * silent, and records two goals from the pair. The first pass covers the answering addresses
 * alone; the second adds Names host names spread among them. For each pass, passInside builds a
 * fresh SQLite inventory and settings file, times the pass through PassTimer on a thread inside
 * the namespace, then counts the address rows that got a LastPing. run checks that a namespace can
 * be made, prints both figures, and compares the named pass with the address-only pass plus
 * EchoRound's lookup limit.
 */
#include "bench/pulsar/NamedDevices.h"

#include "bench/pulsar/BenchDevices.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/Goals.h"
#include "bench/pulsar/PassTimer.h"
#include "platform/icmp/EchoRound.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/SilentNameServer.h"
#include "tests/support/TempInventory.h"

namespace NamedDevices
{

namespace
{

using BenchOutput::line;

// ms stays -1 unless the timed pass inside the namespace sets it; run turns -1 into a goal with no
// verdict.
struct Pass {
    qint64 ms = -1;
    // Devices by address whose LastPing the pass wrote.
    qint64 answered = 0;
};

// One pass over the addresses (and the names, when there are any) on a thread inside a namespace
// whose name server never answers.
Pass passInside(const NetNamespace& space, int count, bool withNames, QString& lastStatus)
{
    // Name i lands at index i * (count / Names) of the final list, because each insertion falls
    // after the earlier ones. With count 1000 the step is 50, so names sit at 0, 50, ..., 950.
    // With count below Names the step is 0 and every name goes to the front.
    QStringList hosts = BenchDevices::answering(count);
    if (withNames) {
        for (int i = 0; i < Names; ++i)
            hosts.insert(i * (count / Names), QStringLiteral("device-%1.example.test").arg(i));
    }
    // Each call gets a fresh, empty SQLite inventory, so the two passes never share rows or
    // LastPing values.
    const TempInventory temporary(DbEngine::SQLite, TempInventory::Contents::Empty);
    const QString inventory = temporary.connectionString();
    BenchDevices::fillInventory(inventory, hosts);
    const QString ini
        = PassTimer::writeSettings(temporary.folder(), inventory, {PassTimer::BenchParallel, 0});
    Pass pass;
    // The name server object is built inside the namespace and lives only for the timed pass.
    space.run([&] {
        const SilentNameServer silent;
        pass.ms = PassTimer::time(ini, inventory, lastStatus);
    });
    // The pattern leaves out the rows filled from host names, so answered can be compared with
    // count, the number of addresses alone.
    pass.answered = PassTimer::countRows(
        inventory, QStringLiteral("IPAddress not like '%.example.test' and LastPing is not null"));
    return pass;
}

} // namespace

void run(int count, Goals& goals)
{
    // A non-empty reason means no namespace can be made here. Only the timing goal is then
    // recorded, as skipped, with no verdict.
    const QString unavailable = NetNamespace::unavailableReason();
    const QString goal
        = QStringLiteral("%1 names, silent name server: pass <= addresses alone + one lookup limit + 1 s")
              .arg(Names);
    if (!unavailable.isEmpty()) {
        line(QStringLiteral("named devices: skipped: ") + unavailable);
        goals.add(goal, QStringLiteral("skipped: ") + unavailable, std::nullopt);
        return;
    }
    try {
        const NetNamespace space;
        QString status;
        line(QStringLiteral(
            "N = %1 addresses and %2 host names, the name server silent, inside network namespace %3")
                 .arg(count)
                 .arg(Names)
                 .arg(space.name()));
        // status is shared by both passes. The line printed after the second pass shows the last
        // status either pass showed, which is the first pass's if the second showed none.
        const qint64 alone = passInside(space, count, false, status).ms;
        line(QStringLiteral("  %1 %2")
                 .arg(QStringLiteral("pass, addresses alone"), -58)
                 .arg(BenchOutput::ms(alone), 9));
        const Pass withNames = passInside(space, count, true, status);
        const qint64 named = withNames.ms;
        line(QStringLiteral("  %1 %2")
                 .arg(QStringLiteral("pass, addresses and names"), -58)
                 .arg(BenchOutput::ms(named), 9));
        line(QStringLiteral("    last status: ") + status);
        // The names the name server never answers must not cost the addresses their answers.
        goals.add(
            QStringLiteral("%1 names, silent name server: LastPing of every device by address").arg(Names),
            QStringLiteral("%1 of %2").arg(withNames.answered).arg(count),
            named >= 0 ? std::optional(withNames.answered == count) : std::nullopt);
        // Example: 2000 ms alone with a 5000 ms lookup limit gives a bound of 8000 ms, so a named
        // pass of 7500 ms meets it. Either figure at -1 leaves the goal without a verdict.
        const qint64 limit = EchoRound::Limits().resolveTime.count();
        const qint64 bound = alone + limit + 1000;
        goals.add(goal,
            QStringLiteral("%1 <= %2 + %3 + 1000 ms")
                .arg(BenchOutput::ms(named), BenchOutput::ms(alone))
                .arg(limit),
            alone >= 0 && named >= 0 ? std::optional(named <= bound) : std::nullopt);
    } catch (const std::exception& error) {
        // An exception from the namespace or from either pass records the timing goal as failed
        // rather than skipped, with no verdict.
        line(QStringLiteral("named devices: skipped: ") + QString::fromUtf8(error.what()));
        goals.add(goal, QStringLiteral("failed: ") + QString::fromUtf8(error.what()), std::nullopt);
    }
}

} // namespace NamedDevices
