#pragma once

#include "settings/PulsarSettings.h"

#include <QElapsedTimer>

// How many due devices a pass claims at a time and how long it holds them. A batch is about half
// a second of the server's own work at the pace it has shown so far in the pass (at first, the
// pace of devices that all wait out their time-out), so that servers of different speed share
// the devices by their speed and none is left idle or holding more than it will ping soon. A
// lease covers the work queued before and in the batch at that pace, with a margin; the pass
// renews it while it still holds devices, so a slower stretch loses nothing. A batch is never more
// than the devices the pass has ended so far (or its first batch): a pace read from a few quick
// answers says little of the devices still to come, which may each wait out their time-out, and a
// pass that took them all at once would leave the other servers idle while it waits alone.
class ClaimSizer
{
public:
    static constexpr int BatchMs = 500;
    static constexpr int MostBatch = 5000;
    static constexpr int LeaseMarginSeconds = 30;

    explicit ClaimSizer(const PulsarSettings::Pace& pace);

    // Devices to claim now, ended: the devices the pass has ended so far.
    int batch(qint64 ended) const;
    // Whether the devices still waiting to be sent run low: time to claim the next batch.
    bool wantsMore(int waiting, qint64 ended) const;
    // Seconds a claim made now holds its devices: work devices waiting before them and in it.
    qint64 leaseSeconds(qint64 work, qint64 ended) const;

private:
    // Devices ended per second so far; the slowest pace until the first has ended.
    double pace(qint64 ended) const;

    // Devices per second when each waits out its time-out.
    double FSlowest = 1;
    // The first batch, at that pace.
    int FFirst = 1;
    QElapsedTimer FSince;
};
