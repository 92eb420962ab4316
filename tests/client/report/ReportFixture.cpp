/*
 * Seeds an inventory database with devices and notes through plain SQL on the given connection.
 * addDevice inserts an AssetList row and answers the highest AutoInc as its key, and addNote
 * attaches a note to any key without checking that a device exists. addSample builds count devices
 * with one note each inside a single transaction. With Lengths::Mixed it varies the lengths of
 * notes, device names and sites by index.
 */
#include "tests/client/report/ReportFixture.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"

#include <QStringList>

namespace ReportFixture
{

int addDevice(DbConnection& connection, const QString& name, const QString& site, const QString& address)
{
    connection.execute(QStringLiteral("insert into AssetList (IPAddress, DeviceName, SiteName, CreatedDate, "
                                      "CreatedBy, ModifiedDate, ModifiedBy) values (?, ?, ?, 45000, 'test', "
                                      "45000, 'test')"),
        {address, name, site.isEmpty() ? QVariant() : QVariant(site)});
    DbQuery query(&connection);
    query.setSql(QStringLiteral("select max(AutoInc) as AutoInc from AssetList"));
    query.open();
    // The highest AutoInc is the new row only as long as nothing else inserts in between.
    return query.asInteger(QStringLiteral("AutoInc"));
}

void addNote(DbConnection& connection, int deviceKey, const QString& type, const QString& content)
{
    connection.execute(QStringLiteral("insert into AddInfo (MainID, Name, Content) values (?, ?, ?)"),
        {deviceKey, type, content});
}

bool isLongNote(int i)
{
    // True for i = 3, 8, 13, ...: every fifth index, starting at 3.
    return i % 5 == 3;
}

namespace
{

QString note(int i, bool isLong)
{
    QStringList words;
    const int count = isLong ? 30 : 3;
    for (int w = 1; w <= count; ++w)
        words.append(QStringLiteral("n%1w%2").arg(i).arg(w, 2, 10, QLatin1Char('0')));
    return words.join(QLatin1Char(' '));
}

QString device(int i, bool isLong)
{
    return isLong ? QStringLiteral("device%1 in the second floor server room rack").arg(i)
                      : QStringLiteral("device%1").arg(i);
}

} // namespace

QString noteText(int i)
{
    return note(i, isLongNote(i));
}

QString DeviceName(int i)
{
    // The long name goes to i = 6, 13, 20, ...
    return device(i, i % 7 == 6);
}

void addSample(DbConnection& connection, const QString& typeName, int count, Lengths lengths)
{
    const bool mixed = lengths == Lengths::Mixed;
    connection.inTransaction(
        [&] {
            for (int i = 0; i < count; ++i) {
                // With Mixed, i = 8, 17, 26, ... get the long site; every other device cycles
                // through "Hall 0" to "Hall 3".
                const QString site = mixed && i % 9 == 8
                    ? QStringLiteral("Head office, building C, third floor west wing")
                    : QStringLiteral("Hall %1").arg(i % 4);
                const int key = addDevice(connection, device(i, mixed && i % 7 == 6), site,
                    QStringLiteral("10.1.%1.%2").arg(i / 250).arg(i % 250 + 1));
                addNote(connection, key, typeName, note(i, mixed && isLongNote(i)));
            }
        },
        QStringLiteral("the sample notes"));
}

} // namespace ReportFixture
