/*
 * Builds the benchmark's address lists and writes them out, either as a file for fping or as the
 * rows of a fresh inventory. Each address comes from its index alone, so an index always gives the
 * same address. Silent addresses are told apart only by their 10.200. prefix, which isSilent
 * tests.
 */
#include "bench/pulsar/BenchDevices.h"

#include "inventory/Inventory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/PreparedStatement.h"

#include <QFile>

namespace BenchDevices
{

QString answeringAddress(int index)
{
    // The fourth byte runs 1..254, so no address ends in 0 or 255. For example, index 300 gives
    // 127.0.1.47. Up to MaxDevices the third byte reaches only 239, so the modulo never wraps.
    return QStringLiteral("127.0.%1.%2").arg(index / 254 % 256).arg(index % 254 + 1);
}

QString silentAddress(int index)
{
    // 10.200.0.1 is the namespace's own address (it would answer): the third byte starts at 1.
    return QStringLiteral("10.200.%1.%2").arg(1 + index / 254 % 255).arg(index % 254 + 1);
}

QStringList answering(int count)
{
    QStringList addresses;
    addresses.reserve(count);
    for (int i = 0; i < count; ++i)
        addresses << answeringAddress(i);
    return addresses;
}

QStringList tenthSilent(int count)
{
    QStringList addresses;
    addresses.reserve(count);
    for (int i = 0; i < count; ++i)
        addresses << (i % 10 == 9 ? silentAddress(i) : answeringAddress(i));
    return addresses;
}

bool isSilent(const QString& address)
{
    return address.startsWith(QStringLiteral("10.200."));
}

void writeList(const QString& file, const QStringList& addresses)
{
    QFile list(file);
    if (!list.open(QIODevice::WriteOnly))
        throw DbError(QStringLiteral("Cannot write %1: %2").arg(file, list.errorString()));
    // The addresses are joined by newlines with one more at the end, so an empty list writes a
    // single newline.
    list.write(addresses.join(u'\n').toLatin1() + '\n');
}

void fillInventory(const QString& connectionString, const QStringList& addresses, bool withHistory)
{
    DbConnection db;
    db.setConnectionString(connectionString);
    db.openForCreate();
    Inventory::create(db);
    if (!withHistory) {
        // On PostgreSQL PingHours is a view of two tables.
        const QStringList drops = db.engine() == DbEngine::PostgreSQL
            ? QStringList {QStringLiteral("drop view PingHours"), QStringLiteral("drop table PingHourRows"),
                QStringLiteral("drop table PingHourDays"), QStringLiteral("drop table PingDays")}
            : QStringList {QStringLiteral("drop table PingHours"), QStringLiteral("drop table PingDays")};
        // On PostgreSQL the view is dropped before the tables it reads, since a table cannot be
        // dropped while a view depends on it.
        for (const QString& drop : drops)
            db.execute(drop);
    }
    db.inTransaction(
        [&] {
            PreparedStatement insert(db,
                QStringLiteral("insert into AssetList (IPAddress, DeviceName, CreatedDate, CreatedBy, "
                               "ModifiedDate, ModifiedBy, PingInterval, AcceptSlow) "
                               "values (?, ?, 0, 'bench', 0, 'bench', 60, 0)"));
            // Devices are named "device 0", "device 1" and so on in list order. Every other column
            // is fixed in the statement, and all rows go in one transaction.
            for (qsizetype i = 0; i < addresses.size(); ++i)
                insert.execute({addresses[i], QStringLiteral("device %1").arg(i)},
                    QStringLiteral("The insert of a device"));
        },
        QStringLiteral("the benchmark's devices"));
}

} // namespace BenchDevices
