#include "inventory/LastPingState.h"

#include "inventory/DayCount.h"

TLastPingState lastPingState(double lastPing, double pingedAt, int pingInterval)
{
    if (pingInterval <= 0)
        return TLastPingState::Unmonitored;
    if (lastPing >= pingedAt)
        return TLastPingState::Normal;
    // Compared in whole seconds (stored times are cut to seconds), so that an answer exactly twice
    // the interval old stays yellow whatever the rounding of the day fractions.
    const qint64 pinged = dayCountSeconds(pingedAt);
    const qint64 answered = dayCountSeconds(lastPing);
    if (pinged - 2 * qint64(pingInterval) > answered)
        return TLastPingState::Lost;
    return TLastPingState::Late;
}

bool IsDown(double lastPing, double pingedAt, int pingInterval)
{
    return lastPingState(lastPing, pingedAt, pingInterval) == TLastPingState::Lost;
}
