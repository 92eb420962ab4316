/*
 * One atomic counter that any thread can add to or read without a lock.
 */
#include "platform/db/DbRoundTrips.h"

#include <atomic>

namespace
{

std::atomic<qint64> Trips {0};

} // namespace

namespace DbRoundTrips
{

qint64 count()
{
    return Trips.load(std::memory_order_relaxed);
}

void add(int trips)
{
    Trips.fetch_add(trips, std::memory_order_relaxed);
}

} // namespace DbRoundTrips
