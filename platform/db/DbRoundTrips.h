#pragma once

#include <QtGlobal>

// How many times this process has asked a database something through this layer: each statement
// run, each statement prepared, each begin, commit and rollback. On a server over the network
// each is a round trip, which is what a pass on PostgreSQL pays for beyond SQLite's; the
// benchmark prints the count of a pass so that a change that adds a statement a row shows.
namespace DbRoundTrips
{
qint64 count();
void add(int trips = 1);
} // namespace DbRoundTrips
