/*
 * Joins the two namespaces by a veth pair, .1 here and .2 in peer, then makes peer ignore pings.
 */
#include "tests/support/SilentPeer.h"

SilentPeer::SilentPeer(const QString& subnet)
{
    NetNamespace::link(here, QStringLiteral("va"), subnet + QStringLiteral(".1/30"), peer,
        QStringLiteral("vb"), subnet + QStringLiteral(".2/30"));
    peer.setSysctl(QStringLiteral("net.ipv4.icmp_echo_ignore_all"), QStringLiteral("1"));
}
