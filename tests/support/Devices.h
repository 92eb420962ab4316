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
    QVariant nextPing; // null: due at once
    QVariant lastPing;
    QString name {}; // empty: the address
    QVariant site {}; // null: none
    QVariant role {}; // null: none
    QVariant pingedAt {};
};

struct PingColumns {
    QVariant pingedAt;
    QVariant lastPing;
    QVariant nextPing;
};

// Inserts the device with its IPValue and stamps of now, and answers its AutoInc.
int insert(DbConnection& connection, const Device& device);
PingColumns read(DbConnection& connection, int key);
// After a pass that was interrupted: every device tried so far answered (LastPing = PingedAt)
// and was written; answers how many were tried.
int checkTriedAnswered(DbConnection& connection, const QList<int>& keys);
void setNextPing(DbConnection& connection, int key, const QVariant& nextPing);

// NextPing as the server computes it for an attempt at pingTime.
double nextPingAfter(double pingTime, int intervalSeconds);

// Writes a settings file with a [Connection] section holding these lines ("Key=Value").
void writeIni(const QString& fileName, const QStringList& connectionLines);

} // namespace Devices
