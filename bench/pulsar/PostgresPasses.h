#pragma once

#include "bench/pulsar/AnsweringDevices.h"

class Goals;

// The passes of AnsweringDevices on PostgreSQL (when VIGILO_TEST_PG names a server), each on a
// fresh database, against the SQLite figures of the same N.
namespace PostgresPasses
{

void run(int count, int uncappedRate, const AnsweringDevices::Figures& sqlite, Goals& goals);

} // namespace PostgresPasses
