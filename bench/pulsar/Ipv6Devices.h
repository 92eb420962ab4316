#pragma once

class Goals;

// N answering IPv6 devices in a network namespace of the benchmark's own, where a local route
// makes the kernel answer every address of 2001:db8::/64: the rate-uncapped parallel pass over
// them against the same pass over N IPv4 devices on loopback, over half of each in one pass, and
// against fping on the same list. Then the same N of which every tenth is a dead neighbour on a
// directly attached /64 (neighbour discovery asks for it and nobody answers), at the default rate
// against fping -i1.
namespace Ipv6Devices
{

void run(int count, int uncappedRate, bool withFping, Goals& goals);

} // namespace Ipv6Devices
