/*
 * A widget with a period box above a chart view, drawing one device's latency buckets. Open keeps
 * the connection and device key and draws; a change of the box reads the buckets again with the
 * current clock and redraws; setPeriod only moves the box and leaves the redraw to that signal.
 * draw builds a new QChart each time with the band, the average, the loss line and three axes,
 * then swaps it into the view and deletes the previous one. Until Open has set a connection,
 * changes of the box draw nothing.
 */
#include "client/records/LatencyChart.h"

#include "platform/machine/Clock.h"

#include <QAreaSeries>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTimeAxis>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QVBoxLayout>
#include <QValueAxis>

#include <algorithm>

namespace
{

// Partly transparent, so the average line stays visible through the band.
const QColor BandColour(120, 170, 230, 110);
const QColor AverageColour(20, 70, 160);
const QColor LossColour(200, 30, 30);

// The series returned belongs to nobody until a chart or parent takes it.
QLineSeries* newLine(const QString& name, const QColor& colour, int width)
{
    auto* line = new QLineSeries;
    line->setName(name);
    QPen pen(colour);
    pen.setWidth(width);
    line->setPen(pen);
    return line;
}

} // namespace

LatencyChart::LatencyChart(QWidget* parent)
    : QWidget(parent)
    , FPeriod(new QComboBox(this))
    , FView(new QChartView(this))
{
    FPeriod->setObjectName(QStringLiteral("LatencyPeriod"));
    // The order of the items is that of Period: currentPeriod and setPeriod convert between index
    // and Period by a plain cast.
    FPeriod->addItems({QStringLiteral("Last day"), QStringLiteral("Last week"),
        QStringLiteral("Last 90 days"), QStringLiteral("Last year")});
    FView->setObjectName(QStringLiteral("LatencyView"));
    FView->setRenderHint(QPainter::Antialiasing);
    FView->setMinimumHeight(220);
    auto* bar = new QHBoxLayout;
    bar->setContentsMargins(8, 4, 8, 0);
    bar->addWidget(new QLabel(QStringLiteral("Round-trip time and loss:"), this));
    bar->addWidget(FPeriod);
    bar->addStretch();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(bar);
    layout->addWidget(FView, 1);
    // Each change reads again with Clock::now, so the chart follows the time of the switch, not of
    // Open.
    connect(FPeriod, &QComboBox::currentIndexChanged, this, [this] {
        if (FConnection)
            draw(LatencyBuckets::read(*FConnection, FDeviceKey, currentPeriod(), Clock::now()),
                currentPeriod());
    });
}

LatencyChart::~LatencyChart() = default;

QChart* LatencyChart::chart() const
{
    return FView->chart();
}

void LatencyChart::Open(DbConnection* connection, qint64 deviceKey)
{
    FConnection = connection;
    FDeviceKey = deviceKey;
    draw(LatencyBuckets::read(*FConnection, FDeviceKey, currentPeriod(), Clock::now()), currentPeriod());
}

// Choosing the index already shown emits no currentIndexChanged, so nothing is redrawn then.
void LatencyChart::setPeriod(LatencyBuckets::Period period)
{
    // Changing the box redraws.
    FPeriod->setCurrentIndex(int(period));
}

LatencyBuckets::Period LatencyChart::currentPeriod() const
{
    // An index of -1 (no item current) is taken as Day.
    return LatencyBuckets::Period(std::max(FPeriod->currentIndex(), 0));
}

void LatencyChart::draw(const std::vector<LatencyBuckets::Bucket>& buckets, LatencyBuckets::Period period)
{
    auto* chart = new QChart;
    // The series drawn against time and round trip.
    QList<QAbstractSeries*> pointSeries;
    chart->setMargins(QMargins(4, 4, 4, 4));
    chart->legend()->setAlignment(Qt::AlignBottom);
    auto* lowest = newLine(QString(), BandColour, 1);
    auto* highest = newLine(QString(), BandColour, 1);
    auto* average = newLine(QStringLiteral("average"), AverageColour, 2);
    auto* loss = newLine(QStringLiteral("loss %"), LossColour, 1);
    double top = 0;
    int answeredBuckets = 0;
    for (const LatencyBuckets::Bucket& bucket : buckets) {
        // Each bucket in its middle.
        const qreal at
            = qreal(bucket.start.toMSecsSinceEpoch()) + LatencyBuckets::bucketHoursOf(period) * 3600000.0 / 2;
        loss->append(at, bucket.loss() * 100);
        // A bucket without any answer adds only its loss point, 100 % when all requests went
        // unanswered.
        if (!bucket.averageMs)
            continue;
        lowest->append(at, *bucket.minMs);
        highest->append(at, *bucket.maxMs);
        average->append(at, *bucket.averageMs);
        // top collects the longest round trip for the left axis.
        top = std::max(top, *bucket.maxMs);
        ++answeredBuckets;
    }
    if (answeredBuckets == 1) {
        // One point draws no band and no line: a marker with a bar from shortest to longest.
        auto* bar = newLine(QStringLiteral("shortest to longest"), BandColour.darker(150), 3);
        // Both ends share one time, so the line is a vertical bar at that bucket.
        bar->append(lowest->at(0));
        bar->append(highest->at(0));
        auto* marker = new QScatterSeries;
        marker->setName(QStringLiteral("average"));
        marker->setColor(AverageColour);
        marker->setMarkerSize(9);
        marker->append(average->at(0));
        // The three lines were never given to the chart, so they are deleted here.
        delete lowest;
        delete highest;
        delete average;
        pointSeries << bar << marker;
    } else {
        // Zero answered buckets also come here: the band and the average stay empty but keep their
        // legend entries.
        auto* band = new QAreaSeries(highest, lowest);
        // The band does not own its edges, and the chart knows only the band: it takes them along.
        lowest->setParent(band);
        highest->setParent(band);
        band->setName(QStringLiteral("shortest to longest"));
        band->setColor(BandColour);
        band->setBorderColor(BandColour.darker(120));
        pointSeries << band << average;
    }
    for (QAbstractSeries* series : std::as_const(pointSeries))
        chart->addSeries(series);
    chart->addSeries(loss);

    // The axis spans the whole period from span, not only the buckets found, so gaps and an empty
    // history show in place.
    const auto [start, end] = LatencyBuckets::span(period, Clock::now());
    auto* time = new QDateTimeAxis;
    time->setRange(start, end);
    time->setFormat(period == LatencyBuckets::Period::Day ? QStringLiteral("hh:mm")
            : period == LatencyBuckets::Period::Year      ? QStringLiteral("dd.MM.yy")
                                                          : QStringLiteral("dd.MM"));
    // Week: 8 ticks give 7 spaces of a day; Day: 7 ticks give 6 spaces of 4 hours.
    time->setTickCount(period == LatencyBuckets::Period::Week ? 8 : 7);
    auto* ms = new QValueAxis;
    ms->setTitleText(QStringLiteral("ms"));
    // Answers under a millisecond get an axis of their own size, not one of 0 to 1 ms.
    ms->setRange(0, top > 0 ? top * 1.1 : 1);
    ms->setLabelFormat(QStringLiteral("%g"));
    // May widen the range past the 10 % headroom to round tick values.
    ms->applyNiceNumbers();
    auto* percent = new QValueAxis;
    percent->setTitleText(QStringLiteral("loss %"));
    // Loss is always drawn on a fixed 0 to 100 scale.
    percent->setRange(0, 100);
    percent->setLabelFormat(QStringLiteral("%d"));
    chart->addAxis(time, Qt::AlignBottom);
    chart->addAxis(ms, Qt::AlignLeft);
    chart->addAxis(percent, Qt::AlignRight);
    // Axes must belong to the chart before a series can be attached to them, so this comes after
    // addAxis.
    for (QAbstractSeries* series : std::as_const(pointSeries)) {
        series->attachAxis(time);
        series->attachAxis(ms);
    }
    loss->attachAxis(time);
    loss->attachAxis(percent);
    if (buckets.empty())
        chart->setTitle(QStringLiteral("No history for this period yet"));
    // The view owns its chart and lets go of the old one.
    QChart* old = FView->chart();
    FView->setChart(chart);
    // Deleted only after setChart, so the view never points at a deleted chart.
    delete old;
}
