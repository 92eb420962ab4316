#pragma once

class Goals;

// Several real pulsar servers on one PostgreSQL inventory (when VIGILO_TEST_PG names a server):
// the time of one interval's work with 1, 2 and 3 servers over the same N answering devices,
// uncapped, with the writes each device got; then 3 servers of which one is killed in the middle
// of its pass, and the seconds until the others have written every device it held.
namespace SharedServers
{

void run(int count, int uncappedRate, Goals& goals);

} // namespace SharedServers
