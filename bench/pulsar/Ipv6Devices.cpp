#include "bench/pulsar/Ipv6Devices.h"

#include "bench/pulsar/BenchDevices.h"
#include "bench/pulsar/BenchOutput.h"
#include "bench/pulsar/Goals.h"
#include "bench/pulsar/PassTimer.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/TempInventory.h"

namespace Ipv6Devices
{

namespace
{

using BenchOutput::line;

// Addresses of the documentation prefix, which exist only inside the benchmark's namespace.
QString Address6(int index)
{
    return QStringLiteral("2001:db8::%1:%2").arg(index / 65536 + 1, 0, 16).arg(index % 65536, 0, 16);
}

struct Pass {
    qint64 ms = -1;
    int answered = 0;
    QString problem;
};

// One uncapped pass inside the namespace over a fresh SQLite inventory of the addresses.
Pass Measure(const NetNamespace& space, const QStringList& addresses, int uncappedRate)
{
    Pass pass;
    try {
        const TempInventory temporary(DbEngine::SQLite, TempInventory::Contents::Empty);
        const QString inventory = temporary.connectionString();
        BenchDevices::fillInventory(inventory, addresses);
        const QString ini = PassTimer::writeSettings(
            temporary.folder(), inventory, {PassTimer::BenchParallel, uncappedRate});
        QString lastStatus;
        space.run([&] { pass.ms = PassTimer::time(ini, inventory, lastStatus); });
        pass.answered = PassTimer::countRows(inventory, QStringLiteral("LastPing is not null"));
        if (pass.answered != addresses.size())
            pass.problem = QStringLiteral("%1 of %2 answered; last status: %3")
                               .arg(pass.answered)
                               .arg(addresses.size())
                               .arg(lastStatus);
    } catch (const std::exception& error) {
        pass.problem = QString::fromUtf8(error.what());
    }
    return pass;
}

} // namespace

void run(int count, int uncappedRate, Goals& goals)
{
    const QString unavailable = NetNamespace::UnavailableReason();
    const QString goal = QStringLiteral("IPv6: parallel pass (uncapped) <= 1.2 x the same over IPv4");
    if (!unavailable.isEmpty()) {
        line(QStringLiteral("IPv6 devices: skipped: ") + unavailable);
        goals.add(goal, QStringLiteral("skipped: ") + unavailable, std::nullopt);
        return;
    }
    try {
        const NetNamespace space;
        space.ip(QString::fromLatin1("-6 route add local 2001:db8::/64 dev lo").split(u' '));
        QStringList ipv4 = BenchDevices::answering(count);
        QStringList ipv6;
        for (int i = 0; i < count; ++i)
            ipv6 << Address6(i);
        QStringList mixed;
        for (int i = 0; i < count; ++i)
            mixed << (i % 2 ? ipv6[i] : ipv4[i]);

        line(QStringLiteral("N = %1 answering devices, Parallel=%2, Rate=%3, inside network namespace %4:")
                 .arg(count)
                 .arg(PassTimer::BenchParallel)
                 .arg(uncappedRate)
                 .arg(space.name()));
        const Pass four = Measure(space, ipv4, uncappedRate);
        const Pass six = Measure(space, ipv6, uncappedRate);
        const Pass both = Measure(space, mixed, uncappedRate);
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
        goals.add(goal,
            QStringLiteral("%1 / %2 = %3")
                .arg(BenchOutput::ms(six.ms), BenchOutput::ms(four.ms), BenchOutput::ratio(six.ms, four.ms)),
            six.ms >= 0 && four.ms >= 0 ? std::optional(BenchOutput::ratioValue(six.ms, four.ms) <= 1.2)
                                        : std::nullopt);
    } catch (const std::exception& error) {
        line(QStringLiteral("IPv6 devices: skipped: ") + QString::fromUtf8(error.what()));
        goals.add(goal, QStringLiteral("failed: ") + QString::fromUtf8(error.what()), std::nullopt);
    }
}

} // namespace Ipv6Devices
