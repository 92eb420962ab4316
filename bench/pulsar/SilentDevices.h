#pragma once

#include <QString>

class Goals;

// N devices of which every tenth is silent, inside network namespaces of the benchmark's own, the
// silent ones on a directly attached network once with ARP off and once with ARP on (dead hosts
// on a local network): the parallel pass at the default rate against fping -i1 and -i0 on the
// same list. The pass runs on a thread that has entered the namespace, so that every socket it
// opens is the namespace's.
namespace SilentDevices
{

void run(int count, Goals& goals);

} // namespace SilentDevices
