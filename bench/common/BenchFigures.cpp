#include "bench/common/BenchFigures.h"

#include <sys/resource.h>

namespace BenchFigures
{

qint64 peakRssKiB()
{
    rusage usage {};
    if (getrusage(RUSAGE_SELF, &usage) != 0)
        return -1;
    // Linux counts ru_maxrss in KiB.
    return qint64(usage.ru_maxrss);
}

} // namespace BenchFigures
