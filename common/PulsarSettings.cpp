/*
 * Reads the Pulsar pace from the settings file, each number through ReadBounded, which falls back
 * on a default or clamps to a limit and adds a sentence to problems for every value it cannot use
 * as written.
 */
#include "common/PulsarSettings.h"

#include "common/IniStore.h"

#include <algorithm>

namespace PulsarSettings
{

int ReadBounded(const IniStore& ini, const QString& section, const QString& key, int fallback, int low,
    int high, QStringList& problems)
{
    const QString written = ini.readString(section, key, QString()).trimmed();
    // A missing or blank value uses the fallback without a problem.
    if (written.isEmpty())
        return fallback;
    bool number = false;
    const qlonglong value = written.toLongLong(&number, 10);
    int used = fallback;
    QString why;
    if (!number) {
        why = QStringLiteral("is not a whole number");
    } else if (value < low) {
        why = QStringLiteral("is below %1").arg(low);
    } else if (value > high) {
        // A value above the range is clamped, one below it falls back: Rate=2000000 gives 1000000,
        // Rate=0 gives 5000.
        why = QStringLiteral("is above %1").arg(high);
        used = high;
    } else {
        return int(value);
    }
    problems << QStringLiteral("%1=%2 in section [%3] of the settings file %4 %5; %6 is used")
                    .arg(key, written, section, ini.fileName(), why)
                    .arg(used);
    return used;
}

Pace ReadPace(const IniStore& ini)
{
    Pace pace;
    // 0 and 1 both mean one device at a time.
    pace.parallel = std::max(ReadBounded(ini, Section, ParallelKey, 1, 0, MostParallel, pace.problems), 1);
    pace.rate = ReadBounded(ini, Section, RateKey, DefaultRate, 1, MostRate, pace.problems);
    return pace;
}

} // namespace PulsarSettings
