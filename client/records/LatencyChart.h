#pragma once

#include "client/records/LatencyBuckets.h"

#include <QWidget>

class DbConnection;
class QChart;
class QChartView;
class QComboBox;

// The latency of one device as a chart: the band from the shortest to the longest round-trip time,
// the average as a line through it (milliseconds, left) and the share of unanswered requests
// (per cent, right), over the last day, week, 90 days or year as the period box chooses.
class LatencyChart final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(LatencyChart)

public:
    explicit LatencyChart(QWidget* parent = nullptr);
    ~LatencyChart() override;

    // Reads and draws the device's history for the chosen period.
    void Open(DbConnection* connection, qint64 deviceKey);
    void setPeriod(LatencyBuckets::Period period);
    QChart* chart() const;

private:
    void draw(const std::vector<LatencyBuckets::Bucket>& buckets, LatencyBuckets::Period period);
    LatencyBuckets::Period currentPeriod() const;

    QComboBox* FPeriod;
    QChartView* FView;
    DbConnection* FConnection = nullptr;
    qint64 FDeviceKey = 0;
};
