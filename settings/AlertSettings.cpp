#include "settings/AlertSettings.h"

#include "settings/IniStore.h"
#include "settings/PulsarSettings.h"

namespace AlertSettings
{

Alerts ReadAlerts(const IniStore& ini)
{
    Alerts alerts;
    alerts.command = ini.readString(Section, CommandKey, QString()).trimmed();
    alerts.timeLimit = PulsarSettings::ReadBounded(
        ini, Section, TimeLimitKey, DefaultTimeLimit, 1, MostTimeLimit, alerts.problems);
    alerts.flood
        = PulsarSettings::ReadBounded(ini, Section, FloodKey, DefaultFlood, 1, MostFlood, alerts.problems);
    return alerts;
}

} // namespace AlertSettings
