/*
 * Test helpers that write AssetList and AddInfo rows through a DbConnection and read back the ping
 * columns by AutoInc. insert fills defaults: the name falls back to the address, the modified
 * stamps fall back to the created ones, and unset optional columns become typed nulls. Its key is
 * then read with count as the largest AutoInc. read and checkTriedAnswered inspect PingedAt,
 * LastPing and NextPing.
 */
#include "tests/support/Devices.h"

#include "inventory/DayCount.h"
#include "inventory/Inventory.h"
#include "inventory/IpAddress.h"
#include "platform/db/DbConnection.h"

#include <QList>

#include <stdexcept>

#include <gtest/gtest.h>

namespace Devices
{

namespace
{

// Gives an absent value a null of the stated type (string or double) instead of passing on the
// value's own null.
QVariant orNull(const QVariant& value, QMetaType::Type type)
{
    return value.isNull() ? QVariant(QMetaType(type)) : value;
}

} // namespace

int insert(DbConnection& connection, const Device& device)
{
    // Computed once so that CreatedDate and a defaulted ModifiedDate get the same day count.
    const QVariant created = device.createdDate.isNull() ? QVariant(nowDayCount()) : device.createdDate;
    connection.execute(
        QStringLiteral(
            "insert into AssetList (IPAddress, IPValue, DeviceName, SiteName, Role, ServiceProgram, "
            "Parametres, CreatedDate, CreatedBy, ModifiedDate, ModifiedBy, PingInterval, AcceptSlow, "
            "NextPing, LastPing, PingedAt) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
        {device.address, double(IPAddressToValue(device.address)),
            device.name.isEmpty() ? device.address : device.name, orNull(device.site, QMetaType::QString),
            orNull(device.role, QMetaType::QString), orNull(device.serviceProgram, QMetaType::QString),
            orNull(device.parameters, QMetaType::QString), created, device.createdBy,
            device.modifiedDate.isNull() ? created : device.modifiedDate,
            device.modifiedBy.isEmpty() ? device.createdBy : device.modifiedBy, device.pingInterval,
            device.acceptSlow, orNull(device.nextPing, QMetaType::Double),
            orNull(device.lastPing, QMetaType::Double), orNull(device.pingedAt, QMetaType::Double)});
    // The new row's key is taken as the largest AutoInc, which holds only while no other insert
    // happens in between.
    const int key = count(connection, QStringLiteral("select max(AutoInc) from AssetList"));
    if (key < 0)
        throw std::runtime_error("no AutoInc after insert");
    return key;
}

void addNote(DbConnection& connection, int device, const QString& name, const QString& content)
{
    connection.execute(QStringLiteral("insert into AddInfo (MainID, Name, Content) values (?, ?, ?)"),
        {device, name, content});
}

int count(DbConnection& connection, const QString& sql)
{
    DbRows query = connection.run(sql);
    // A null first value, as max() over no rows gives, turns into 0 through toInt; -1 comes only
    // when the query returns no row at all.
    return query.next() ? query.value(0).toInt() : -1;
}

PingColumns read(DbConnection& connection, int key)
{
    DbRows query = connection.run(
        QStringLiteral("select PingedAt, LastPing, NextPing from AssetList where AutoInc = ?"), {key});
    if (!query.next())
        throw std::runtime_error("no such device");
    return {query.value(0), query.value(1), query.value(2)};
}

int checkTriedAnswered(DbConnection& connection, const QList<int>& keys)
{
    int tried = 0;
    for (int key : keys) {
        const PingColumns row = read(connection, key);
        // Rows never pinged count neither as tried nor as failures.
        if (row.pingedAt.isNull())
            continue;
        ++tried;
        // A tried device must carry its last answer stamped at the same moment as its try.
        EXPECT_EQ(row.lastPing, row.pingedAt) << "device " << key;
    }
    return tried;
}

void setNextPing(DbConnection& connection, int key, const QVariant& nextPing)
{
    connection.execute(QStringLiteral("update AssetList set NextPing = ? where AutoInc = ?"),
        {nextPing.isNull() ? QVariant(QMetaType(QMetaType::Double)) : nextPing, key});
}

} // namespace Devices
