/*
 * Tests only the message's fixed leading text, whatever follows it.
 */
#include "server/DriverNoise.h"

namespace DriverNoise
{

bool muted(const QString& message)
{
    return message.startsWith(QLatin1String("Unable to free statement"));
}

} // namespace DriverNoise
