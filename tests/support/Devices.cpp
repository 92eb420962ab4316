#include "tests/support/Devices.h"

#include "common/DayCount.h"
#include "common/IpAddress.h"
#include "platform/db/DbConnection.h"

#include <QFile>
#include <QList>
#include <QSqlQuery>
#include <QStringList>

#include <stdexcept>

#include <gtest/gtest.h>

namespace Devices
{

namespace
{

QVariant OrNull(const QVariant& value, QMetaType::Type type)
{
    return value.isNull() ? QVariant(QMetaType(type)) : value;
}

} // namespace

int insert(DbConnection& connection, const Device& device)
{
    const double stamp = NowDayCount();
    connection.execute(
        QStringLiteral("insert into AssetList (IPAddress, IPValue, DeviceName, SiteName, Role, CreatedDate, "
                       "CreatedBy, ModifiedDate, ModifiedBy, PingInterval, AcceptSlow, NextPing, LastPing, PingedAt) "
                       "values (?, ?, ?, ?, ?, ?, 'test', ?, 'test', ?, ?, ?, ?, ?)"),
        {device.address, double(IPAddressToValue(device.address)),
            device.name.isEmpty() ? device.address : device.name, OrNull(device.site, QMetaType::QString),
            OrNull(device.role, QMetaType::QString), stamp, stamp, device.pingInterval, device.acceptSlow,
            OrNull(device.nextPing, QMetaType::Double), OrNull(device.lastPing, QMetaType::Double),
            OrNull(device.pingedAt, QMetaType::Double)});
    QSqlQuery query = connection.run(QStringLiteral("select max(AutoInc) from AssetList"));
    if (!query.next())
        throw std::runtime_error("no AutoInc after insert");
    return query.value(0).toInt();
}

PingColumns read(DbConnection& connection, int key)
{
    QSqlQuery query = connection.run(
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
        if (row.pingedAt.isNull())
            continue;
        ++tried;
        EXPECT_EQ(row.lastPing, row.pingedAt) << "device " << key;
    }
    return tried;
}

void setNextPing(DbConnection& connection, int key, const QVariant& nextPing)
{
    connection.execute(QStringLiteral("update AssetList set NextPing = ? where AutoInc = ?"),
        {nextPing.isNull() ? QVariant(QMetaType(QMetaType::Double)) : nextPing, key});
}

double nextPingAfter(double pingTime, int intervalSeconds)
{
    return (pingTime * 86400.0 + intervalSeconds) / 86400.0;
}

void writeIni(const QString& fileName, const QStringList& connectionLines)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw std::runtime_error("cannot write " + fileName.toStdString());
    file.write("[Connection]\n" + connectionLines.join(u'\n').toUtf8() + "\n");
}

} // namespace Devices
