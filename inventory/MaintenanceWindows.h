#pragma once

#include "inventory/MaintenanceWindow.h"
#include "platform/db/DbEngine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

// The maintenance windows of devices and sites, one row a window in the table PingWindows beside
// AssetList: during a window the servers run no alert command for the devices it covers and the
// clients show no notice for them. Times of one-off windows are seconds since 1970 in UTC; weekly
// windows keep minutes of the local day and the zone that local time is of, so that servers and
// clients in other zones read the same instants. An inventory without the table has no windows.
namespace MaintenanceWindows
{

// The data definition for an engine, harmless when the table exists.
QStringList schemaStatements(DbEngine engine);
bool exists(DbConnection& connection);
// Creates the table; false when it existed already. Throws DbError.
bool create(DbConnection& connection);

// Stores a new window and answers its id. Throws DbError.
qint64 add(DbConnection& connection, const MaintenanceWindow& window);
// Removes a window; false when there was none with the id.
bool remove(DbConnection& connection, qint64 id);
// Every window, by id.
QList<MaintenanceWindow> read(DbConnection& connection);
// Removes the windows of devices that are gone and one-off windows that ended before the time.
int forgetPast(DbConnection& connection, const QDateTime& before);

// The windows of an inventory sorted by what they cover.
class Cover
{
public:
    Cover() = default;
    explicit Cover(const QList<MaintenanceWindow>& windows);
    bool isEmpty() const { return FDevices.isEmpty() && FSites.isEmpty(); }
    bool hasSiteWindows() const { return !FSites.isEmpty(); }
    // The windows of a device and of its site.
    QList<MaintenanceWindow> of(qint64 device, const QString& site) const;
    // Until when the device is in maintenance, unbroken, from the instant; invalid: it is not.
    QDateTime until(qint64 device, const QString& site, const QDateTime& at) const;

private:
    QHash<qint64, QList<MaintenanceWindow>> FDevices;
    QHash<QString, QList<MaintenanceWindow>> FSites;
};

// The sites of devices, for the devices of sites that have windows. Throws DbError.
QHash<qint64, QString> sitesOf(DbConnection& connection, const QList<qint64>& devices);

} // namespace MaintenanceWindows
