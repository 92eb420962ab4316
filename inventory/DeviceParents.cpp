/*
 * Keeps device→parent links in DeviceParents, keyed by the device's AssetList key and naming the
 * parent by its stored address, along with a per-device Unreachable mark. set checks a new link
 * inside a write transaction. It reads every device and link through readDevices, compares
 * addresses by HostAddress key, walks the chain with cycle and words a refusal with cycleRefusal
 * before writing. write upserts links and resets the mark. clear, renameParent and the mark
 * functions change rows directly, and the callers choose their transactions.
 */
#include "inventory/DeviceParents.h"

#include "platform/db/BatchWriter.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbRows.h"
#include "platform/icmp/HostAddress.h"

#include <QSet>

namespace
{

const QString Table = QStringLiteral("DeviceParents");
const QString Arrow = QStringLiteral(" → ");

// Addresses are compared by HostAddress's key rather than by their text, both for devices and for
// the parent addresses in links.
QString addressKey(const QString& address)
{
    return HostAddress::parse(address).key();
}

// The inventory's devices by address key, and every stored link as address keys.
struct Devices {
    QHash<QString, qint64> keyOf;
    QHash<qint64, QString> addressOf;
    QHash<QString, QString> parentKeys;
};

// Links whose device key is not in AssetList are left out. A link is kept even when its parent
// address matches no device, since only its key is stored. When two devices share an address key,
// the one read last wins in keyOf.
Devices readDevices(DbConnection& connection)
{
    Devices devices;
    DbRows rows = connection.run(QStringLiteral("select AutoInc, IPAddress from AssetList"));
    while (rows.next()) {
        const qint64 key = rows.value(0).toLongLong();
        const QString address = rows.value(1).toString();
        devices.keyOf.insert(addressKey(address), key);
        devices.addressOf.insert(key, address);
    }
    const QHash<qint64, QString> links = DeviceParents::read(connection);
    for (auto link = links.cbegin(); link != links.cend(); ++link) {
        const auto address = devices.addressOf.constFind(link.key());
        if (address != devices.addressOf.cend())
            devices.parentKeys.insert(addressKey(*address), addressKey(link.value()));
    }
    return devices;
}

} // namespace

namespace DeviceParents
{

// One statement serves every engine; "if not exists" makes running it again do nothing.
QStringList schemaStatements(DbEngine)
{
    return {QStringLiteral("create table if not exists DeviceParents ("
                           "DeviceID integer not null primary key, "
                           "ParentAddress varchar(255) not null, "
                           "Unreachable integer not null default 0)")};
}

bool exists(DbConnection& connection)
{
    return connection.listsTable(Table);
}

bool create(DbConnection& connection)
{
    return connection.createTable(
        Table, schemaStatements(connection.dialect()), QStringLiteral("Creating the table of parents"));
}

QString missingReason(DbConnection& connection)
{
    if (exists(connection))
        return {};
    return QStringLiteral("%1 has no table %2 for the parents of devices (\"vigilo-admin upgrade\" adds it)")
        .arg(connection.describe(), Table);
}

QHash<qint64, QString> read(DbConnection& connection)
{
    QHash<qint64, QString> links;
    DbRows rows = connection.run(QStringLiteral("select DeviceID, ParentAddress from DeviceParents"));
    while (rows.next())
        links.insert(rows.value(0).toLongLong(), rows.value(1).toString());
    return links;
}

// The join matches the parent address against IPAddress text as stored, so a link naming its
// parent in any other form is left out.
QHash<qint64, qint64> parentKeys(DbConnection& connection)
{
    QHash<qint64, qint64> keys;
    DbRows rows
        = connection.run(QStringLiteral("select DeviceID, AutoInc from DeviceParents join AssetList on "
                                        "AssetList.IPAddress = DeviceParents.ParentAddress"));
    while (rows.next())
        keys.insert(rows.value(0).toLongLong(), rows.value(1).toLongLong());
    return keys;
}

QString parentOf(DbConnection& connection, qint64 device)
{
    if (!exists(connection))
        return {};
    DbRows rows = connection.run(
        QStringLiteral("select ParentAddress from DeviceParents where DeviceID = ?"), {device});
    return rows.next() ? rows.value(0).toString() : QString();
}

// Example with links .3→.2 and .2→.1, device .1 and parent .3: the walk gives [.3, .2, .1] and
// stops at the device. When parent equals device the loop never runs and [device] comes back,
// which cycleRefusal reads as "own parent".
QStringList cycle(const QHash<QString, QString>& parentKeys, const QString& device, const QString& parent)
{
    QStringList chain {parent};
    QSet<QString> passed {parent};
    QString at = parent;
    // A stored relation holds no circle (each link was checked), but a damaged one, or a file's,
    // may: a circle that does not pass through the device ends the walk at its first repeat.
    while (at != device) {
        const auto up = parentKeys.constFind(at);
        if (up == parentKeys.cend() || passed.contains(*up))
            return {};
        at = *up;
        passed.insert(at);
        chain << at;
    }
    return chain;
}

// A chain of one means the parent is the device itself; cycle returns that for a link to oneself.
QString cycleRefusal(const QString& device, const QString& parent, const QStringList& chain)
{
    if (chain.size() <= 1)
        return QStringLiteral("%1 cannot be its own parent").arg(device);
    // A long circle is shown by its ends.
    constexpr qsizetype MostShown = 12;
    // A chain of 20 shows its first 10, then "…", then its last, which is the device: 12 entries
    // in all.
    const QStringList shown = chain.size() <= MostShown
        ? chain
        : chain.first(MostShown - 2) + QStringList {QStringLiteral("…"), chain.last()};
    return QStringLiteral("%1 cannot be behind %2: %2 is behind %1 already (%3)")
        .arg(device, parent, shown.join(Arrow));
}

// The whole inventory is read inside the write transaction, so the checks and the write see the
// same devices and links. The parent is written in its stored form, not as typed.
QString set(DbConnection& connection, qint64 device, const QString& parentAddress)
{
    const QString reason = missingReason(connection);
    if (!reason.isEmpty())
        return reason;
    QString refusal;
    connection.inWriteTransaction(
        [&] {
            const Devices devices = readDevices(connection);
            // An empty address means the key is missing from AssetList, for example after another
            // user deleted the device.
            const QString deviceAddress = devices.addressOf.value(device);
            if (deviceAddress.isEmpty()) {
                refusal = QStringLiteral("the device is no longer in the inventory");
                return;
            }
            const QString parentKey = addressKey(parentAddress);
            const auto parent = devices.keyOf.constFind(parentKey);
            if (parent == devices.keyOf.cend()) {
                refusal = QStringLiteral("no device of the inventory has the address %1")
                              .arg(HostAddress::trimmed(parentAddress));
                return;
            }
            const QString stored = devices.addressOf.value(*parent);
            const QStringList chain = cycle(devices.parentKeys, addressKey(deviceAddress), parentKey);
            if (!chain.isEmpty()) {
                // The chain in the addresses as stored, not as keys.
                QStringList shown;
                for (const QString& key : chain)
                    shown << devices.addressOf.value(devices.keyOf.value(key));
                refusal = cycleRefusal(deviceAddress, stored, shown);
                return;
            }
            write(connection, {{device, stored}});
        },
        QStringLiteral("Setting the parent of a device"));
    return refusal;
}

// Example: 1200 keys give three statements of 500, 500 and 200. The keys are numbers, so they are
// written straight into the statement text.
void clear(DbConnection& connection, const QList<qint64>& devices)
{
    if (devices.isEmpty() || !exists(connection))
        return;
    // Keys are numbers: a few hundred in each statement's text.
    constexpr qsizetype KeysPerStatement = 500;
    for (qsizetype from = 0; from < devices.size(); from += KeysPerStatement) {
        QStringList keys;
        for (const qint64 key : devices.mid(from, KeysPerStatement))
            keys << QString::number(key);
        connection.execute(
            QStringLiteral("delete from DeviceParents where DeviceID in (%1)").arg(keys.join(u',')));
    }
}

// Only links whose stored text equals oldAddress exactly are renamed.
void renameParent(DbConnection& connection, const QString& oldAddress, const QString& newAddress)
{
    if (oldAddress != newAddress && exists(connection))
        connection.execute(
            QStringLiteral("update DeviceParents set ParentAddress = ? where ParentAddress = ?"),
            {newAddress, oldAddress});
}

// Upsert on DeviceID replaces an existing link; Unreachable is written as 0 for every row. Rows
// are handed to write() each time pending() reaches rowsPerStatement(), and the last call takes
// the remainder.
void write(DbConnection& connection, const QList<Link>& links)
{
    // A new parent starts the judgement afresh.
    using Column = BatchTable::Column;
    BatchWriter writer(connection,
        {Table, BatchTable::Mode::Upsert, {QStringLiteral("DeviceID")},
            {Column {QStringLiteral("ParentAddress")}, Column {QStringLiteral("Unreachable")}}},
        QStringLiteral("Setting the parents of devices"));
    for (const Link& link : links) {
        writer.add({link.device, link.parentAddress, 0});
        if (writer.pending() >= writer.rowsPerStatement())
            writer.write();
    }
    writer.write();
}

QList<qint64> markedUnreachable(DbConnection& connection)
{
    QList<qint64> keys;
    DbRows rows = connection.run(QStringLiteral("select DeviceID from DeviceParents where Unreachable <> 0"));
    while (rows.next())
        keys << rows.value(0).toLongLong();
    return keys;
}

// Sets the mark whether or not it was already set, and only for a device that already has a row.
void markUnreachable(DbConnection& connection, qint64 device)
{
    connection.execute(
        QStringLiteral("update DeviceParents set Unreachable = 1 where DeviceID = ?"), {device});
}

bool unmarkUnreachable(DbConnection& connection, qint64 device)
{
    // One statement decides between servers: only the one whose update found the mark tells.
    return connection.execute(
               QStringLiteral(
                   "update DeviceParents set Unreachable = 0 where DeviceID = ? and Unreachable <> 0"),
               {device})
        != 0;
}

} // namespace DeviceParents
