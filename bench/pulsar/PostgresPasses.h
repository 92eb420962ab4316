#pragma once

#include <QtGlobal>

class Goals;

// The passes of AnsweringDevices on PostgreSQL (when VIGILO_TEST_PG names a server) against the
// same passes on SQLite, each on a fresh database; the limit (b) against SQLite's of the same N.
namespace PostgresPasses
{

void run(int count, int uncappedRate, qint64 sqliteLimit, Goals& goals);

} // namespace PostgresPasses
