#pragma once

#include "tests/support/NetNamespace.h"

#include <QString>

#include <atomic>
#include <chrono>
#include <thread>

// A slow, lossy network for round-trip times and losses: a namespace of the test's own, `here`,
// holding <subnet>.1/24 on a TUN device, behind which a small responder answers every echo request
// to another address of the /24 after a fixed delay, except a fixed share of them, dropped in a
// fixed pattern (with 3 in 10: the 2nd, 5th and 8th of every ten), so that the figures of a test
// are the same on every run. Callers skip first when NetNamespace::unavailableReason() is not empty.
class LossyPeer
{
public:
    // subnet: the first three parts of the addresses, e.g. "10.207.0".
    LossyPeer(const QString& subnet, std::chrono::milliseconds delay, int droppedOfTen);
    // Stops the responder (it wakes at once) and closes the device; the namespace goes with it.
    ~LossyPeer();
    LossyPeer(const LossyPeer&) = delete;
    LossyPeer& operator=(const LossyPeer&) = delete;

    NetNamespace here;

    int requests() const { return FRequests; }
    int answered() const { return FAnswered; }

private:
    void respond();

    std::chrono::milliseconds FDelay;
    int FDroppedOfTen = 0;
    int FTun = -1;
    int FStop = -1;
    std::atomic<int> FRequests {0};
    std::atomic<int> FAnswered {0};
    std::thread FResponder;
};
