/*
 * Reads the two history durations through PulsarSettings::readBounded, passing kept.problems to be
 * filled for unusable values, then raises daily days to the hourly ones when they fall below.
 */
#include "settings/HistorySettings.h"

#include "settings/IniStore.h"
#include "settings/PulsarSettings.h"

namespace HistorySettings
{

Kept readKept(const IniStore& ini)
{
    Kept kept;
    kept.hourlyDays = PulsarSettings::readBounded(
        ini, Section, HourlyDaysKey, DefaultHourlyDays, FewestHourlyDays, MostDays, kept.problems);
    kept.dailyDays = PulsarSettings::readBounded(
        ini, Section, DailyDaysKey, DefaultDailyDays, 1, MostDays, kept.problems);
    // Example: HourlyDays=30 and DailyDays=10 give dailyDays 30 and one more problem sentence
    // naming both keys.
    if (kept.dailyDays < kept.hourlyDays) {
        kept.problems << QStringLiteral(
            "%1=%2 in section [%3] of the settings file %4 is below %5=%6; %6 is used")
                             .arg(DailyDaysKey)
                             .arg(kept.dailyDays)
                             .arg(Section, ini.fileName(), HourlyDaysKey)
                             .arg(kept.hourlyDays);
        kept.dailyDays = kept.hourlyDays;
    }
    return kept;
}

} // namespace HistorySettings
