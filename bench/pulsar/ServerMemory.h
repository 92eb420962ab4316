#pragma once

#include <QtGlobal>

// The real pulsar program on an inventory of N answering devices: its peak resident memory once
// its first pass is over.
namespace ServerMemory
{

struct Result {
    qint64 peakKiB = -1;
    qint64 residentKiB = -1;
    int answered = 0;
};

// Prints one line; parallel is the [Pulsar] Parallel of its settings file.
Result measure(int count, int parallel);

} // namespace ServerMemory
