#include "server/DriverNoise.h"

#include <atomic>

namespace
{

// Read by the message handler, which may run on any thread.
std::atomic<bool> Lost {false};

} // namespace

namespace DriverNoise
{

void setConnectionLost(bool lost)
{
    Lost = lost;
}

bool muted(const QString& message)
{
    return Lost && message.startsWith(QLatin1String("Unable to free statement"));
}

} // namespace DriverNoise
