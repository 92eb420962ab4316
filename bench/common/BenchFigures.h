#pragma once

#include <QtGlobal>

#include <algorithm>
#include <vector>

// Figures every benchmark prints.
namespace BenchFigures
{

// The middle of the values (the upper of the two middle ones for an even count); -1 for none.
template <class T>
T median(std::vector<T> values)
{
    if (values.empty())
        return T(-1);
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The peak resident memory of this process so far, in KiB.
qint64 peakRssKiB();

} // namespace BenchFigures
