/*
 * Builds the veth pair the header describes. The near end is addressed, and optionally given a
 * shorter neighbour probe interval, before it is brought up; the far end is only brought up.
 */
#include "tests/support/DeadNeighbours.h"

DeadNeighbours::DeadNeighbours(const QString& network, int probeMs)
{
    const auto words = [](const QString& text) { return text.split(u' '); };
    here.ip(words(QStringLiteral("link add va type veth peer name vb netns %1").arg(far.name())));
    here.ip(words(QStringLiteral("addr add %1.0.1/16 dev va").arg(network)));
    if (probeMs > 0)
        here.setSysctl(QStringLiteral("net.ipv4.neigh.va.retrans_time_ms"), QString::number(probeMs));
    here.ip(words(QStringLiteral("link set va up")));
    far.ip(words(QStringLiteral("link set vb up")));
}
