#include "server/ClaimSizer.h"

#include <algorithm>
#include <cmath>

namespace
{

// An unanswered device holds its place in flight for its whole wait, 100 ms at the least.
constexpr double ShortestWaitSeconds = 0.1;
// What the pass has ended is a measure of its pace after this long, not before.
constexpr qint64 MeasuredAfterMs = 200;

} // namespace

ClaimSizer::ClaimSizer(const PulsarSettings::Pace& pace)
{
    FPromised = pace.isParallel() ? std::min(double(pace.rate), pace.parallel / ShortestWaitSeconds)
                                  : 1 / ShortestWaitSeconds;
    FSince.start();
}

double ClaimSizer::devicesPerSecond(qint64 ended) const
{
    const qint64 elapsed = FSince.elapsed();
    if (elapsed < MeasuredAfterMs || ended == 0)
        return FPromised;
    return ended * 1000.0 / double(elapsed);
}

int ClaimSizer::batch(qint64 ended) const
{
    return int(std::clamp(devicesPerSecond(ended) * BatchMs / 1000, 1.0, double(MostBatch)));
}

bool ClaimSizer::wantsMore(int waiting, qint64 ended) const
{
    return waiting <= batch(ended) / 2;
}

qint64 ClaimSizer::leaseSeconds(qint64 ahead, int batch, qint64 ended) const
{
    return qint64(std::ceil(double(ahead + batch) / devicesPerSecond(ended))) + LeaseMarginSeconds;
}
