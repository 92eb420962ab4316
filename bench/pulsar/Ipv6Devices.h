#pragma once

class Goals;

// N answering IPv6 devices in a network namespace of the benchmark's own, where a local route
// makes the kernel answer every address of 2001:db8::/64: the rate-uncapped parallel pass over
// them against the same pass over N IPv4 devices on loopback, and over half of each in one pass.
namespace Ipv6Devices
{

void run(int count, int uncappedRate, Goals& goals);

} // namespace Ipv6Devices
