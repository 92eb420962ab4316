/*
 * Derives batch sizes and lease lengths from one pace: devices ended per second since
 * construction, or the time-out floor before any has ended.
 */
#include "server/ClaimSizer.h"

#include <algorithm>
#include <cmath>

namespace
{

// An unanswered device holds its place in flight for its whole wait, 100 ms at the least.
constexpr double TimeOutSeconds = 0.1;

} // namespace

ClaimSizer::ClaimSizer(const PulsarSettings::Pace& pace)
{
    // Rate 200 and parallel 10 give min(200, 10 / 0.1) = 100 per second; the first batch is then
    // 100 × 500 / 1000 = 50.
    FSlowest = pace.isParallel() ? std::min(double(pace.rate), pace.parallel / TimeOutSeconds)
                                 : 1 / TimeOutSeconds;
    FFirst = int(std::clamp(FSlowest * BatchMs / 1000, 1.0, double(MostBatch)));
    FSince.start();
}

double ClaimSizer::pace(qint64 ended) const
{
    const qint64 elapsed = FSince.nsecsElapsed();
    if (ended == 0 || elapsed <= 0)
        return FSlowest;
    return double(ended) * 1e9 / double(elapsed);
}

int ClaimSizer::batch(qint64 ended) const
{
    const double most = double(std::min<qint64>(MostBatch, std::max<qint64>(FFirst, ended)));
    return int(std::clamp(pace(ended) * BatchMs / 1000, 1.0, most));
}

bool ClaimSizer::wantsMore(int waiting, qint64 ended) const
{
    return waiting <= batch(ended) / 2;
}

qint64 ClaimSizer::leaseSeconds(qint64 work, qint64 ended) const
{
    // 300 devices at 100 per second take 3 seconds, plus the 30-second margin: 33.
    return qint64(std::ceil(double(work) / pace(ended))) + LeaseMarginSeconds;
}
