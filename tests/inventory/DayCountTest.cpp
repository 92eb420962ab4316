/*
 * Checks conversion between local date-times and day counts: whole days since 30 December 1899,
 * with the time of day as a fraction. It also checks the SQL literal and the display text made
 * from a count. The cases cover round trips, every seventh second of a day through the literal, a
 * comma locale, the settable Clock, second arithmetic and literals without exponents.
 */
#include "inventory/DayCount.h"

#include <clocale>

#include <QLocale>

#include "platform/machine/Clock.h"

#include <gtest/gtest.h>

namespace
{

// Builds a local QDateTime, the form the conversions take and give back.
QDateTime local(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int msec = 0)
{
    return QDateTime(QDate(year, month, day), QTime(hour, minute, second, msec));
}

TEST(DayCountTest, ConvertsFormatsAndWritesLiterals)
{
    struct Case {
        QDateTime time;
        double days;
        const char* literal;
        const char* shown;
    };
    // Worked numbers: 10:30:45 is 10*3600 + 30*60 + 45 = 37845 of the 86400 seconds in a day, and
    // 1900-01-01 12:00 is two and a half days after the zero day. A negative count keeps the day
    // in its whole part and the time as a positive fraction: -1.25 is day -1, 29 December, at
    // 06:00. Literals carry up to 15 significant digits.
    const Case cases[] = {
        {local(2024, 1, 15, 10, 30, 45), 45306 + 37845 / 86400.0, "45306.4380208333", "15.01.24 10:30:45"},
        {local(2024, 1, 15), 45306, "45306", "15.01.24 00:00:00"},
        {local(2024, 1, 15, 23, 59, 59), 45306 + 86399 / 86400.0, "45306.9999884259", "15.01.24 23:59:59"},
        {local(1899, 12, 30), 0, "0", "30.12.99 00:00:00"},
        {local(1900, 1, 1, 12), 2.5, "2.5", "01.01.00 12:00:00"},
        {local(1899, 12, 29, 6), -1.25, "-1.25", "29.12.99 06:00:00"},
    };
    for (const Case& c : cases) {
        const QString when = c.time.toString(Qt::ISODate);
        EXPECT_DOUBLE_EQ(toDayCount(c.time), c.days) << qPrintable(when);
        EXPECT_EQ(fromDayCount(c.days), c.time) << qPrintable(when);
        EXPECT_EQ(dayCountLiteral(c.days), QString::fromLatin1(c.literal)) << qPrintable(when);
        EXPECT_EQ(formatDayCount(c.days), QString::fromLatin1(c.shown)) << qPrintable(when);
    }
}

TEST(DayCountTest, EverySecondSurvivesTheLiteralAndTheWayBack)
{
    // Values go to SQL as literals of 15 digits and come back as doubles.
    for (int second = 0; second < 86400; second += 7) {
        // Steps of 7 seconds reach 12343 times spread across the whole day.
        const QDateTime time = local(2031, 7, 3).addSecs(second);
        // Fifteen significant digits are enough that reading the literal back lands on the same
        // whole second.
        const double readBack = dayCountLiteral(toDayCount(time)).toDouble();
        ASSERT_EQ(fromDayCount(readBack), time) << second;
    }
}

TEST(DayCountTest, LiteralKeepsItsPointUnderACommaLocale)
{
    const QLocale previous;
    // Both the Qt default locale and the C numeric locale switch to German, which writes a decimal
    // comma; the literal must keep its point.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    const std::string numeric = std::setlocale(LC_NUMERIC, nullptr);
    // If that locale is not installed, setlocale fails and leaves the C locale as it was, so only
    // the Qt side is then exercised.
    std::setlocale(LC_NUMERIC, "de_DE.UTF-8"); // where installed
    EXPECT_EQ(dayCountLiteral(45306 + 37845 / 86400.0), u"45306.4380208333");
    EXPECT_EQ(formatDayCount(45306 + 37845 / 86400.0), u"15.01.24 10:30:45");
    // EXPECT does not end the test, so the earlier locales are put back even after a failure.
    std::setlocale(LC_NUMERIC, numeric.c_str());
    QLocale::setDefault(previous);
}

TEST(DayCountTest, NowIsTheClockCutToWholeSeconds)
{
    Clock::setNow(local(2024, 1, 15, 10, 30, 45, 987));
    // The 987 ms are dropped, not rounded up: the literal is that of 10:30:45.
    EXPECT_EQ(dayCountLiteral(nowDayCount()), u"45306.4380208333");
    Clock::reset();
    // After reset the clock follows real time; two seconds leave room for the cut to whole seconds
    // and the time between the two calls.
    EXPECT_LE(qAbs(nowDayCount() - toDayCount(QDateTime::currentDateTime())), 2 / 86400.0);
}

// Fixed values worked out by hand, not by the formula: an interval after a pass, across midnight,
// and back to whole seconds.
TEST(DayCountTest, SecondsAddedAndCounted)
{
    EXPECT_DOUBLE_EQ(addSeconds(45306 + 37845 / 86400.0, 60), 45306 + 37905 / 86400.0);
    EXPECT_EQ(formatDayCount(addSeconds(45306 + 37845 / 86400.0, 60)), u"15.01.24 10:31:45");
    // 86370 + 60 = 86430 seconds, 30 past midnight, so the day moves to the 16th.
    EXPECT_EQ(formatDayCount(addSeconds(45306 + 86370 / 86400.0, 60)), u"16.01.24 00:00:30");
    // Whole seconds since the zero day: 45306 * 86400 + 37845.
    EXPECT_EQ(dayCountSeconds(45306 + 37845 / 86400.0), 45306LL * 86400 + 37845);
}

TEST(DayCountTest, LiteralNeverUsesAnExponent)
{
    // One second is 1/86400 of a day, written out in plain digits.
    EXPECT_EQ(dayCountLiteral(1 / 86400.0), u"0.0000115740740740741");
    // Negative zero comes out as plain 0, without a sign.
    EXPECT_EQ(dayCountLiteral(-0.0), u"0");
}

} // namespace
