// When a maintenance window covers an instant and until when, with the machine's zone set to
// Europe/Berlin: weekly windows across the spring and autumn changes of the clocks, one-off
// windows, windows that follow each other, and the texts the command line takes.
#include "inventory/MaintenanceWindow.h"

#include <gtest/gtest.h>

#include <ctime>

namespace
{

QDateTime utc(const char* iso)
{
    return QDateTime::fromString(QString::fromLatin1(iso), Qt::ISODate).toUTC();
}

MaintenanceWindow weekly(const char* days, const char* hours, const char* zone = "")
{
    MaintenanceWindow window;
    window.kind = MaintenanceWindow::Kind::Weekly;
    window.days = MaintenanceWindow::parseDays(QString::fromLatin1(days));
    const auto times = MaintenanceWindow::parseTimes(QString::fromLatin1(hours));
    window.startMinute = times->first;
    window.endMinute = times->second;
    window.zone = QString::fromLatin1(zone);
    return window;
}

MaintenanceWindow once(const char* from, const char* to)
{
    MaintenanceWindow window;
    window.from = utc(from);
    window.to = utc(to);
    return window;
}

class MaintenanceWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        FZone = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }
    void TearDown() override
    {
        if (FZone.isNull())
            qunsetenv("TZ");
        else
            qputenv("TZ", FZone);
        tzset();
    }
    QByteArray FZone;
};

TEST_F(MaintenanceWindowTest, WeeklyWindowsFollowTheLocalClockAcrossTheChanges)
{
    ASSERT_EQ(QTimeZone::systemTimeZoneId(), QByteArray("Europe/Berlin"));
    struct Case {
        const char* what;
        MaintenanceWindow window;
        const char* at;
        const char* until; // nullptr: not covered
    };
    const Case cases[] = {
        // Spring, 30 March 2025: at 02:00 CET (01:00 UTC) the clocks jump to 03:00 CEST.
        {"01-04 lasts two hours", weekly("Sun", "01:00-04:00"), "2025-03-30T00:00:00Z",
            "2025-03-30T02:00:00Z"},
        {"01-04 before its start", weekly("Sun", "01:00-04:00"), "2025-03-29T23:59:00Z", nullptr},
        {"01-04 at its end", weekly("Sun", "01:00-04:00"), "2025-03-30T02:00:00Z", nullptr},
        {"a start the clocks skip begins at the jump", weekly("Sun", "02:30-03:30"), "2025-03-30T01:00:00Z",
            "2025-03-30T01:30:00Z"},
        {"not before the jump", weekly("Sun", "02:30-03:30"), "2025-03-30T00:59:00Z", nullptr},
        {"overnight Saturday lasts seven hours", weekly("Sat", "22:00-06:00"), "2025-03-29T21:00:00Z",
            "2025-03-30T04:00:00Z"},
        // Autumn, 26 October 2025: at 03:00 CEST (01:00 UTC) the clocks go back to 02:00 CET.
        {"01-04 lasts four hours", weekly("Sun", "01:00-04:00"), "2025-10-25T23:00:00Z",
            "2025-10-26T03:00:00Z"},
        {"a time shown twice is its first showing", weekly("Sun", "02:30-02:45"), "2025-10-26T00:30:00Z",
            "2025-10-26T00:45:00Z"},
        {"and does not open again at the second", weekly("Sun", "02:30-02:45"), "2025-10-26T01:35:00Z",
            nullptr},
        {"overnight Saturday lasts nine hours", weekly("Sat", "22:00-06:00"), "2025-10-25T20:00:00Z",
            "2025-10-26T05:00:00Z"},
        // Weeks without a change, winter and summer time.
        {"working hours in winter", weekly("Mon-Fri", "09:00-17:00"), "2025-01-20T08:00:00Z",
            "2025-01-20T16:00:00Z"},
        {"working hours in summer", weekly("Mon-Fri", "09:00-17:00"), "2025-07-07T07:00:00Z",
            "2025-07-07T15:00:00Z"},
        {"not on Saturday", weekly("Mon-Fri", "09:00-17:00"), "2025-07-05T08:00:00Z", nullptr},
        {"the days are those it begins on", weekly("Fri", "22:00-06:00"), "2025-07-05T03:59:00Z",
            "2025-07-05T04:00:00Z"},
        {"24:00 is the next midnight", weekly("daily", "18:00-24:00"), "2025-07-05T20:00:00Z",
            "2025-07-05T22:00:00Z"},
        // A window keeps the zone it was made in, whatever the machine's.
        {"New York's spring change", weekly("Sun", "01:00-04:00", "America/New_York"), "2025-03-09T06:00:00Z",
            "2025-03-09T08:00:00Z"},
        {"one-off", once("2025-03-30T00:30:00Z", "2025-03-30T01:30:00Z"), "2025-03-30T01:00:00Z",
            "2025-03-30T01:30:00Z"},
        {"one-off at its end", once("2025-03-30T00:30:00Z", "2025-03-30T01:30:00Z"), "2025-03-30T01:30:00Z",
            nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QDateTime until = coveredUntil({c.window}, utc(c.at));
        EXPECT_EQ(c.window.covers(utc(c.at)), c.until != nullptr);
        EXPECT_EQ(until, c.until ? utc(c.until) : QDateTime());
    }
}

// Windows that abut are one stretch of maintenance: the list says until its real end.
TEST_F(MaintenanceWindowTest, WindowsThatFollowEachOtherAreOneStretch)
{
    const QList<MaintenanceWindow> windows {weekly("Mon", "22:00-24:00"), weekly("Tue", "00:00-06:00"),
        once("2025-01-21T04:30:00Z", "2025-01-21T07:00:00Z")};
    EXPECT_EQ(coveredUntil(windows, utc("2025-01-20T21:30:00Z")), utc("2025-01-21T07:00:00Z"));
    EXPECT_EQ(coveredUntil(windows, utc("2025-01-21T07:00:00Z")), QDateTime());
    // Every day, all day: a cover without end, not the end of some number of days.
    EXPECT_EQ(coveredUntil({weekly("daily", "00:00-24:00")}, utc("2025-01-21T07:00:00Z")), endlessCover());
    EXPECT_EQ(coveredUntil({weekly("Mon-Sat", "00:00-24:00")}, utc("2025-01-21T07:00:00Z")),
        utc("2025-01-25T23:00:00Z"));
}

TEST_F(MaintenanceWindowTest, ReadsDaysAndHoursAsTheCommandLineGivesThem)
{
    EXPECT_EQ(MaintenanceWindow::parseDays(QStringLiteral("Mon-Fri")), 0x1f);
    EXPECT_EQ(MaintenanceWindow::parseDays(QStringLiteral("fri-mon")), 0x71);
    EXPECT_EQ(MaintenanceWindow::parseDays(QStringLiteral("Mon, Wed")), 0x05);
    EXPECT_EQ(MaintenanceWindow::parseDays(QStringLiteral("daily")), MaintenanceWindow::AllDays);
    EXPECT_EQ(MaintenanceWindow::parseDays(QStringLiteral("Mon,Funday")), 0);
    EXPECT_EQ(MaintenanceWindow::daysText(0x71), QStringLiteral("Mon,Fri,Sat,Sun"));
    using Range = std::optional<std::pair<int, int>>;
    EXPECT_EQ(MaintenanceWindow::parseTimes(QStringLiteral("22:00-06:00")), Range(std::pair(1320, 360)));
    EXPECT_EQ(MaintenanceWindow::parseTimes(QStringLiteral("0:00 - 24:00")), Range(std::pair(0, 1440)));
    EXPECT_EQ(MaintenanceWindow::parseTimes(QStringLiteral("18:00-00:00")), Range(std::pair(1080, 1440)));
    EXPECT_EQ(MaintenanceWindow::parseTimes(QStringLiteral("10:00-10:00")), Range());
    EXPECT_EQ(MaintenanceWindow::parseTimes(QStringLiteral("25:00-01:00")), Range());
}

} // namespace
