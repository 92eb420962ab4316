#include "common/PulsarSettings.h"

#include "common/IniStore.h"

#include <algorithm>

namespace PulsarSettings
{

Pace ReadPace(const IniStore& ini)
{
    Pace pace;
    pace.parallel = std::clamp(ini.readInteger(Section, ParallelKey, 1), 1, MostParallel);
    const int rate = ini.readInteger(Section, RateKey, DefaultRate);
    pace.rate = rate > 0 ? std::min(rate, MostRate) : DefaultRate;
    return pace;
}

} // namespace PulsarSettings
