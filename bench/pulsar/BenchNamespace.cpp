/*
 * Builds the benchmark's namespace by running ip commands inside it in a fixed order: the veth
 * pair, then ARP off if asked, then the address, then both ends up.
 */
#include "bench/pulsar/BenchNamespace.h"

QString BenchNamespace::unavailableReason()
{
    return NetNamespace::unavailableReason();
}

BenchNamespace::BenchNamespace(Arp arp)
{
    // A failure here deletes the namespace with FSpace.
    const auto words = [](const char* text) { return QString::fromLatin1(text).split(u' '); };
    FSpace.ip(words("link add v0 type veth peer name v1"));
    if (arp == Arp::Off)
        FSpace.ip(words("link set v0 arp off"));
    FSpace.ip(words("addr add 10.200.0.1/16 dev v0"));
    FSpace.ip(words("link set v0 up"));
    FSpace.ip(words("link set v1 up"));
}
