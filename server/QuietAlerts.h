#pragma once

#include "server/AlertChange.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

class DbConnection;

// What the operators asked of the alerts, read from the shared tables after every pass so that
// every server decides alike: no alert for a device during a maintenance window of it or of its
// site, one "down" for a device still down when its window has ended, and one "ack" run for each
// acknowledgement (claimed in the table, so that one server of several runs it). It also removes
// the acknowledgements of devices that have answered since. An inventory without the tables
// alerts as it always did; that is said once on standard error.
class QuietAlerts
{
public:
    // Where its words go: a line on standard error.
    explicit QuietAlerts(std::function<void(const QString& text)> writeDetail);

    // The sites the server serves (empty: every site): it tells the acknowledgements of their
    // devices.
    void configure(const QStringList& sites) { FSites = sites; }

    // The changes of the rows written to alert for, from the changes the judge found and the
    // devices that stayed down; tellAcks: this server runs an alert command (without one only the
    // acknowledgements of devices that answered are removed), and takes the acknowledgements not
    // told yet. Never throws: on a failure the changes go as judged.
    QList<AlertChange> sift(DbConnection& connection, const QList<AlertChange>& changes,
        const QList<AlertChange>& stillDown, bool tellAcks);

private:
    void tellOnce(const QString& text);

    std::function<void(const QString& text)> FWriteDetail;
    QStringList FSites;
    QString FLastTold;
    QDateTime FLastForget;
};
