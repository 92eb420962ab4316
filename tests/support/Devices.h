#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class DbConnection;

// Rows of AssetList as the tests need them, and the three columns the server writes.
namespace Devices
{

struct Device {
    QString address;
    qint64 pingInterval = 60;
    int acceptSlow = 0;
    QVariant nextPing {}; // null: due at once
    QVariant lastPing {};
    QString name {}; // empty: the address
    QVariant site {}; // null: none
    QVariant role {}; // null: none
    QVariant pingedAt {};
    QVariant serviceProgram {}; // null: none
    QVariant parameters {}; // null: none
    QString createdBy = QStringLiteral("test");
    QVariant createdDate {}; // null: now
    QString modifiedBy {}; // empty: createdBy
    QVariant modifiedDate {}; // null: createdDate
};

struct PingColumns {
    QVariant pingedAt;
    QVariant lastPing;
    QVariant nextPing;
};

// Inserts the device with its IPValue and its stamps, and answers its AutoInc.
int insert(DbConnection& connection, const Device& device);
// Adds a note (an AddInfo row) to the device.
void addNote(DbConnection& connection, int device, const QString& name, const QString& content);
// The first column of the first row of a query such as "select count(*) ..."; -1 when it has no row.
int count(DbConnection& connection, const QString& sql);
PingColumns read(DbConnection& connection, int key);
// After a pass that was interrupted: every device tried so far answered (LastPing = PingedAt)
// and was written; answers how many were tried.
int checkTriedAnswered(DbConnection& connection, const QList<int>& keys);
void setNextPing(DbConnection& connection, int key, const QVariant& nextPing);

} // namespace Devices
