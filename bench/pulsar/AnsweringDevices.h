#pragma once

#include <QString>

// N answering devices on loopback: the pass one at a time and in parallel, the physical limit and
// fping on the same list, in one block of figures.
namespace AnsweringDevices
{

struct Figures {
    qint64 sequential = -1;
    qint64 defaultRate = -1;
    qint64 uncapped = -1;
    qint64 echoOnly = -1;
    qint64 limit = -1;
    qint64 fpingPaced = -1;
    qint64 fpingFlood = -1;
};

// uncappedRate: the Rate of the parallel pass that is compared with the limit.
Figures run(int count, int uncappedRate, bool withFping);

} // namespace AnsweringDevices
