#pragma once

#include "server/AlertChange.h"

#include <QList>

#include <functional>

class DbConnection;

// What the parents of devices change in the alerts of a pass, judged from the shared tables once
// the pass's rows are written, so that every server judges alike:
// - a device that turns down while its parent does not answer is unreachable: no "down" for it,
//   and the mark in DeviceParents says so;
// - a "down" says how many devices behind it are unreachable (VIGILO_BEHIND);
// - an unreachable device that answers again is simply up: no "up" for it;
// - one still silent when it is tried after its parent answers again is down in its own right,
//   and told so then, once.
// An inventory without DeviceParents keeps its alerts as they are (said once).
class ParentAlerts
{
public:
    explicit ParentAlerts(std::function<void(const QString& text)> tell);

    // The changes to tell, from the written changes of a pass and the devices it tried without an
    // answer while they were down already. Never throws: when the inventory cannot be read, the
    // changes go as they are and the failure is told.
    QList<AlertChange> settle(
        DbConnection& connection, QList<AlertChange> changes, const QList<qint64>& stillDown);

private:
    QList<AlertChange> judge(
        DbConnection& connection, QList<AlertChange> changes, const QList<qint64>& stillDown);

    std::function<void(const QString&)> FTell;
    bool FToldMissing = false;
};
