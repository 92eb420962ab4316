// The latency history as the view dialog draws it: hours gathered into the chart's buckets, and
// the chart over a day, a week, 90 days and a year on both engines.
#include "client/records/LatencyChart.h"
#include "client/records/LatencyBuckets.h"
#include "client/records/TViewDlg.h"
#include "inventory/LatencyHistory.h"
#include "platform/machine/Clock.h"
#include "tests/support/Devices.h"
#include "tests/support/HistoryRows.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempInventory.h"

#include <QAreaSeries>
#include <QChart>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTest>
#include <QValueAxis>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;
using LatencyBuckets::Hour;

namespace
{

// Hours of a day gather into one bucket: counts add up, the extremes stay, the average weighs
// each answer alike; hours before the period and hours without a request are left out.
TEST(LatencyBuckets, HoursGatherIntoBuckets)
{
    const qint64 from = 480000;
    const std::vector<Hour> hours {
        {from - 1, 100, 100, 1.0, 100.0, 1.0},
        {from, 240, 240, 2.0, 960.0, 6.0},
        {from + 5, 240, 120, 3.0, 1200.0, 30.0},
        {from + 6, 0, 0, std::nullopt, 0, std::nullopt},
        {from + 24, 10, 0, std::nullopt, 0, std::nullopt},
    };
    const std::vector<LatencyBuckets::Bucket> buckets = LatencyBuckets::gather(hours, from, 24);
    ASSERT_EQ(buckets.size(), 2u);
    EXPECT_EQ(buckets[0].start, LatencyHistory::hourStart(from));
    EXPECT_EQ(buckets[0].sent, 480);
    EXPECT_EQ(buckets[0].answered, 360);
    EXPECT_DOUBLE_EQ(*buckets[0].minMs, 2.0);
    EXPECT_DOUBLE_EQ(*buckets[0].averageMs, 2160.0 / 360);
    EXPECT_DOUBLE_EQ(*buckets[0].maxMs, 30.0);
    EXPECT_DOUBLE_EQ(buckets[0].loss(), 0.25);
    EXPECT_EQ(buckets[1].start, LatencyHistory::hourStart(from + 24));
    EXPECT_FALSE(buckets[1].averageMs);
    EXPECT_DOUBLE_EQ(buckets[1].loss(), 1.0);
}

class LatencyChartTest : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
        Clock::setNow(QDateTime(QDate(2026, 3, 18), QTime(9, 41, 7)));
        inventory = std::make_unique<TempInventory>(GetParam());
    }
    void TearDown() override { Clock::reset(); }

    // 90 days of a device whose answers take 20 ms by day and 60 ms at night, and that loses
    // one request in ten at night; the current hour so far.
    int fillDevice()
    {
        DbConnection& db = inventory->connection();
        const int key = Devices::insert(db, {u"10.0.0.1"_s});
        const qint64 now = LatencyHistory::hourOf(Clock::now());
        db.inTransaction(
            [&] {
                for (qint64 hour = now - LatencyHistory::KeptDays * 24 + 1; hour <= now; ++hour) {
                    const int local = LatencyHistory::hourStart(hour).time().hour();
                    const bool night = local < 6;
                    const int answered = night ? 216 : 240;
                    const double average = night ? 60 : 20;
                    db.execute(
                        HistoryRows::inserting(db,
                            u"insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs) "
                            "values (?, ?, 240, ?, ?, ?, ?)"_s),
                        {key, hour, answered, average / 2, average * answered, average * 2});
                }
            },
            u"the history"_s);
        return key;
    }

    std::unique_ptr<TempInventory> inventory;
};

INSTANTIATE_TEST_SUITE_P(
    Engines, LatencyChartTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

QLineSeries* seriesNamed(QChart* chart, const QString& name)
{
    for (QAbstractSeries* series : chart->series())
        if (series->name() == name)
            return qobject_cast<QLineSeries*>(series);
    return nullptr;
}

// Each period shows its buckets: the average and loss lines, the band from shortest to longest,
// and a time axis that ends with the current hour.
TEST_P(LatencyChartTest, EachPeriodDrawsItsBuckets)
{
    const int key = fillDevice();
    TViewDlg dialog;
    dialog.setWindowTitle(u"router"_s);
    dialog.openNotes(&inventory->connection(), key);
    dialog.openLatency(&inventory->connection(), key);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    LatencyChart* chart = dialog.latency();
    ASSERT_TRUE(chart->isVisible());

    struct Case {
        LatencyBuckets::Period period;
        int points;
        // The end of the time axis: the current hour's, or the current UTC day's.
        qint64 endHour;
        const char* picture;
    };
    const qint64 nextHour = LatencyHistory::hourOf(Clock::now()) + 1;
    const qint64 nextDay = LatencyHistory::firstHourOf(LatencyHistory::dayOf(nextHour - 1) + 1);
    for (const Case& c : {Case {LatencyBuckets::Period::Week, 7 * 24, nextHour, "latency-week.png"},
             Case {LatencyBuckets::Period::NinetyDays, 90, nextDay, "latency-90-days.png"},
             Case {LatencyBuckets::Period::Day, 24, nextHour, "latency-day.png"}}) {
        SCOPED_TRACE(c.picture);
        chart->setPeriod(c.period);
        QChart* drawn = chart->chart();
        QLineSeries* average = seriesNamed(drawn, u"average"_s);
        QLineSeries* loss = seriesNamed(drawn, u"loss %"_s);
        ASSERT_TRUE(average && loss);
        // The hours filled begin inside a UTC day, so the first day may be missing.
        EXPECT_NEAR(average->count(), c.points, 1);
        EXPECT_EQ(loss->count(), average->count());
        double lowest = 1e9, highest = 0, mostLoss = 0;
        for (const QPointF& point : average->points()) {
            lowest = std::min(lowest, point.y());
            highest = std::max(highest, point.y());
        }
        for (const QPointF& point : loss->points())
            mostLoss = std::max(mostLoss, point.y());
        EXPECT_GE(lowest, 20.0 - 1e-9);
        EXPECT_LE(highest, 60.0 + 1e-9);
        EXPECT_GT(mostLoss, 0.0);
        EXPECT_LE(mostLoss, 10.0 + 1e-9);
        const auto* time = qobject_cast<QDateTimeAxis*>(drawn->axes(Qt::Horizontal).value(0));
        ASSERT_TRUE(time);
        EXPECT_EQ(time->max(), LatencyHistory::hourStart(c.endHour));
        saveScreenshot(&dialog, QString::fromLatin1(c.picture));
    }
}

// The year reads the folded days and the hours not folded yet, a UTC day a point: a day with both
// adds them up. The device answered in 40 ms through the winter and 20 ms through the summer, and
// lost more in its last weeks, which are still hours.
TEST_P(LatencyChartTest, TheYearReadsDaysAndTheHoursNotFoldedYet)
{
    DbConnection& db = inventory->connection();
    const int key = Devices::insert(db, {u"10.0.0.4"_s});
    const qint64 now = LatencyHistory::hourOf(Clock::now());
    const qint64 today = LatencyHistory::dayOf(now);
    // Days up to the one where the hours begin; that day's last hours not folded yet.
    const qint64 firstHours = today - 15;
    db.inTransaction(
        [&] {
            for (qint64 day = today - 364; day <= firstHours; ++day) {
                const int month = LatencyHistory::hourStart(LatencyHistory::firstHourOf(day)).date().month();
                const double average = month >= 5 && month <= 9 ? 20 : 40;
                db.execute(
                    HistoryRows::inserting(db,
                        u"insert into PingDays (DeviceID, UtcDay, Sent, Answered, MinMs, SumMs, MaxMs) "
                        "values (?, ?, 5760, 5700, ?, ?, ?)"_s),
                    {key, day, average / 2, average * 5700, average * 3});
            }
            for (qint64 hour = LatencyHistory::firstHourOf(firstHours) + 20; hour <= now; ++hour)
                db.execute(
                    HistoryRows::inserting(db,
                        u"insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs) "
                        "values (?, ?, 240, 200, 10, 6000, 90)"_s),
                    {key, hour});
        },
        u"the history"_s);

    const std::vector<LatencyBuckets::Bucket> buckets
        = LatencyBuckets::read(db, key, LatencyBuckets::Period::Year, Clock::now());
    ASSERT_EQ(buckets.size(), 365u);
    EXPECT_EQ(buckets.front().start, LatencyHistory::hourStart(LatencyHistory::firstHourOf(today - 364)));
    const LatencyBuckets::Bucket& both = buckets[std::size_t(firstHours - (today - 364))];
    EXPECT_EQ(both.sent, 5760 + 4 * 240);
    EXPECT_EQ(both.answered, 5700 + 4 * 200);
    EXPECT_DOUBLE_EQ(*both.minMs, 10);
    EXPECT_DOUBLE_EQ(*both.maxMs, 120);
    EXPECT_DOUBLE_EQ(*both.averageMs, (40.0 * 5700 + 4 * 6000) / (5700 + 4 * 200));
    EXPECT_DOUBLE_EQ(*buckets.back().averageMs, 30);

    TViewDlg dialog;
    dialog.setWindowTitle(u"uplink"_s);
    dialog.openNotes(&db, key);
    dialog.openLatency(&db, key);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));
    dialog.latency()->setPeriod(LatencyBuckets::Period::Year);
    QChart* drawn = dialog.latency()->chart();
    EXPECT_EQ(seriesNamed(drawn, u"average"_s)->count(), 365);
    const auto* time = qobject_cast<QDateTimeAxis*>(drawn->axes(Qt::Horizontal).value(0));
    ASSERT_TRUE(time);
    EXPECT_EQ(time->min(), LatencyHistory::hourStart(LatencyHistory::firstHourOf(today - 364)));
    EXPECT_EQ(time->max(), LatencyHistory::hourStart(LatencyHistory::firstHourOf(today + 1)));
    saveScreenshot(&dialog, u"latency-year.png"_s);
}

// A device the server has not pinged yet: the chart says so instead of drawing nothing silently.
TEST_P(LatencyChartTest, ADeviceWithoutHistorySaysSo)
{
    const int key = Devices::insert(inventory->connection(), {u"10.0.0.2"_s});
    LatencyChart chart;
    chart.Open(&inventory->connection(), key);
    EXPECT_EQ(seriesNamed(chart.chart(), u"average"_s)->count(), 0);
    EXPECT_EQ(chart.chart()->title(), u"No history for this period yet"_s);
}

// A device in its first hour has one point: a marker on a bar from its shortest to its longest
// answer, on a round-trip axis of its own size (a LAN's answers, under a millisecond).
TEST_P(LatencyChartTest, TheFirstHourShowsAsAMarkerOnItsBar)
{
    const int key = Devices::insert(inventory->connection(), {u"10.0.0.3"_s});
    inventory->connection().execute(
        HistoryRows::inserting(inventory->connection(),
            u"insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs) "
            "values (?, ?, 4, 4, 0.02, 0.2, 0.08)"_s),
        {key, LatencyHistory::hourOf(Clock::now())});
    LatencyChart chart;
    chart.Open(&inventory->connection(), key);
    QChart* drawn = chart.chart();
    EXPECT_EQ(drawn->title(), QString());
    QScatterSeries* marker = nullptr;
    QLineSeries* bar = nullptr;
    for (QAbstractSeries* series : drawn->series()) {
        if (series->name() == u"average"_s)
            marker = qobject_cast<QScatterSeries*>(series);
        if (series->name() == u"shortest to longest"_s)
            bar = qobject_cast<QLineSeries*>(series);
    }
    ASSERT_TRUE(marker);
    ASSERT_TRUE(bar);
    ASSERT_EQ(marker->count(), 1);
    EXPECT_DOUBLE_EQ(marker->at(0).y(), 0.05);
    ASSERT_EQ(bar->count(), 2);
    EXPECT_DOUBLE_EQ(bar->at(0).y(), 0.02);
    EXPECT_DOUBLE_EQ(bar->at(1).y(), 0.08);
    EXPECT_EQ(bar->at(0).x(), marker->at(0).x());
    QValueAxis* ms = nullptr;
    for (QAbstractAxis* axis : drawn->axes(Qt::Vertical))
        if (axis->titleText() == u"ms"_s)
            ms = qobject_cast<QValueAxis*>(axis);
    ASSERT_TRUE(ms);
    EXPECT_GE(ms->max(), 0.08);
    EXPECT_LT(ms->max(), 0.5);
    chart.resize(640, 300);
    saveScreenshot(&chart, u"latency-first-hour.png"_s);
}

} // namespace
