#pragma once

#include "platform/db/DbEngine.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

class DbConnection;

// The parents of devices, one row a device that has one in the table DeviceParents beside
// AssetList: the device by its key, its parent by the parent's address as AssetList stores it
// (the address names a device everywhere an operator names one: the edit dialog, the device
// files, vigilo-admin). A device behind a parent that is down, and silent itself, is unreachable
// rather than down (Unreachable.h). The table also holds, per device, whether the servers judged
// it unreachable when it fell silent, so that its alerts are told once across servers and
// restarts. AssetList and AddInfo stay as they are: an inventory without the table simply has no
// parents.
namespace DeviceParents
{

// The data definition for an engine, harmless when the table exists.
QStringList schemaStatements(DbEngine engine);
// Looked up in the catalogue: readers ask often, and a failed select of a missing table would
// leave an error in the database's log each time.
bool exists(DbConnection& connection);
// Creates the table; false when it existed already. Throws DbError.
bool create(DbConnection& connection);
// Why the relation cannot be changed here, fit for a message ("" when it can).
QString missingReason(DbConnection& connection);

// Every stored parent: the device's key and its parent's address as stored. Throws DbError.
QHash<qint64, QString> read(DbConnection& connection);
// Every stored parent that is a device of the inventory: the device's key and its parent's key.
// Throws DbError.
QHash<qint64, qint64> parentKeys(DbConnection& connection);
// The parent address of one device; "" when it has none (or the table is missing).
QString parentOf(DbConnection& connection, qint64 device);

// The chain a new link device → parent would close, given every link as address keys (a device's
// key to its parent's key, HostAddress::key()): the addresses from parent up to device, so that
// "parent → … → device" reads where the circle runs. Empty when there is none.
QStringList cycle(const QHash<QString, QString>& parentKeys, const QString& device, const QString& parent);
// The refusal of a cycle, fit for a message: "10.0.0.1 cannot be behind 10.0.0.3: 10.0.0.3 is
// behind 10.0.0.1 already (10.0.0.3 → 10.0.0.2 → 10.0.0.1)".
QString cycleRefusal(const QString& device, const QString& parent, const QStringList& chain);

// Gives the device of key device the parent at parentAddress (as an operator typed it), in one
// write transaction; answers why it was refused ("" when stored): no such device, the device
// itself, a cycle, or an inventory without the table. Throws DbError when the database fails.
QString set(DbConnection& connection, qint64 device, const QString& parentAddress);
// Takes the parent of devices away (nothing for those without one). Throws DbError.
void clear(DbConnection& connection, const QList<qint64>& devices);

// The devices that named the parent at oldAddress name it at newAddress: its address was changed.
// Throws DbError.
void renameParent(DbConnection& connection, const QString& oldAddress, const QString& newAddress);

// The rows of set(), written as they are (an import that checked them), inside the caller's
// transaction: device keys and the stored parent address. Throws DbError.
struct Link {
    qint64 device = 0;
    QString parentAddress;
};
void write(DbConnection& connection, const QList<Link>& links);

// The servers' judgement of a device that fell silent behind a parent that did not answer: told
// as unreachable, not down, until it answers or its parent answers while it stays silent.
QList<qint64> markedUnreachable(DbConnection& connection);
void markUnreachable(DbConnection& connection, qint64 device);
// Takes the mark away; false when another server took it first (or it was never set).
bool unmarkUnreachable(DbConnection& connection, qint64 device);

} // namespace DeviceParents
