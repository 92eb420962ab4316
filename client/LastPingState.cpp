#include "client/LastPingState.h"

#include <cmath>

namespace
{
constexpr double SecondsPerDay = 86400.0;
}

TLastPingState LastPingState(double lastPing, double pingedAt, int pingInterval)
{
    if (pingInterval <= 0)
        return TLastPingState::Unmonitored;
    if (lastPing >= pingedAt)
        return TLastPingState::Normal;
    // Compared in whole seconds (stored times are cut to seconds), so that an answer exactly twice
    // the interval old stays yellow whatever the rounding of the day fractions.
    const long long pinged = std::llround(pingedAt * SecondsPerDay);
    const long long answered = std::llround(lastPing * SecondsPerDay);
    if (pinged - 2LL * pingInterval > answered)
        return TLastPingState::Lost;
    return TLastPingState::Late;
}
