#pragma once

class Goals;

// What the latency history costs: the uncapped parallel pass over N answering devices with the
// history against without it, on SQLite and PostgreSQL, and the bytes one device-hour takes in
// each engine.
namespace HistoryCost
{

void run(int count, int uncappedRate, bool postgres, Goals& goals);

} // namespace HistoryCost
