/*
 * Tests how the [History] section becomes the number of days kept. Each case is put under a
 * [History] header and read through readKept, and its two day counts and its one problem sentence,
 * if any, are checked. A bad value gives the default and a value that is too large gives the
 * limit. A DailyDays below HourlyDays is raised to it: HourlyDays=60 with DailyDays=30 keeps 60
 * days of both.
 */
#include "settings/HistorySettings.h"

#include "settings/IniStore.h"
#include "tests/support/SettingsFile.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// Each [History] value is used as written, or gives the default (the limit when too large) with
// one sentence naming the key, the file and the value used.
TEST(HistorySettings, DaysAreUsedOrToldWithWhatIsUsedInstead)
{
    // One file per case: the lines under [History], the day counts expected and the one problem
    // expected.
    const struct {
        const char* lines;
        int hourlyDays;
        int dailyDays;
        const char* problem; // nullptr: none
    } cases[] = {
        {"", 14, 400, nullptr},
        {"HourlyDays=30\nDailyDays=730", 30, 730, nullptr},
        {"HourlyDays=7\nDailyDays=7", 7, 7, nullptr},
        {"HourlyDays=two", 14, 400,
            "HourlyDays=two in section [History] of the settings file %1 is not a whole "
            "number; 14 is used"},
        {"HourlyDays=3", 14, 400,
            "HourlyDays=3 in section [History] of the settings file %1 is below 7; 14 is used"},
        {"DailyDays=0", 14, 400,
            "DailyDays=0 in section [History] of the settings file %1 is below 1; 400 is used"},
        {"DailyDays=99999", 14, 36600, "is above 36600; 36600 is used"},
        {"HourlyDays=60\nDailyDays=30", 60, 60,
            "DailyDays=30 in section [History] of the settings file %1 is below HourlyDays=60; 60 is used"},
    };
    for (const auto& c : cases) {
        QTemporaryDir dir;
        // The header is added here, so a case with no lines yields a section with no keys, which
        // gives both defaults.
        const QString path = SettingsFile::write(
            dir.filePath(QStringLiteral("vigilo.ini")), "[History]\n" + QByteArray(c.lines) + '\n');
        const HistorySettings::Kept kept = HistorySettings::readKept(IniStore(path));
        EXPECT_EQ(kept.hourlyDays, c.hourlyDays) << c.lines;
        EXPECT_EQ(kept.dailyDays, c.dailyDays) << c.lines;
        ASSERT_EQ(kept.problems.size(), c.problem ? 1 : 0) << c.lines;
        if (c.problem) {
            // The check uses contains, not equality, so a case may give only the end of its
            // sentence. The 99999 case has no %1, so arg leaves it as written.
            EXPECT_TRUE(kept.problems.first().contains(QString::fromLatin1(c.problem).arg(path)))
                << kept.problems.first().toStdString();
        }
    }
}

} // namespace
