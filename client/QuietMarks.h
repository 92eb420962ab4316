#pragma once

#include "inventory/Acknowledgements.h"
#include "inventory/MaintenanceWindows.h"

#include <QDateTime>
#include <QMap>
#include <QString>

class DbConnection;

// What the client shows of the acknowledgements and maintenance windows: the mark beside a
// device's name in the list, and whether a device that is down is news for the desktop notices.
// Read from the inventory at each read of the list; an inventory without the tables has neither.
class QuietMarks
{
public:
    // Reads the standing acknowledgements and the windows. Throws DbError.
    void read(DbConnection& connection);
    void clear();

    // "maintenance until Tue 06:00", "acknowledged by alice: on it"; "" for a device without
    // either, at the time read.
    QString mark(qint64 device, const QString& site) const;
    // The device is acknowledged, or in maintenance now: no notice for it.
    bool quiet(qint64 device, const QString& site) const;
    // The end of the device's maintenance at the time read; invalid when it is in none.
    QDateTime maintenanceUntil(qint64 device, const QString& site) const;
    bool acknowledged(qint64 device) const { return FAcks.contains(device); }
    // How an end of maintenance reads: the time today, else with its day.
    static QString untilText(const QDateTime& until, const QDateTime& now);

private:
    QMap<qint64, Acknowledgements::Ack> FAcks;
    MaintenanceWindows::Cover FWindows;
    QDateTime FReadAt;
};
