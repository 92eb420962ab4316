#pragma once

#include "platform/db/DbEngine.h"

#include <QDateTime>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

class DbConnection;

// The operators' acknowledgements of devices that do not answer, one row a device in the table
// PingAcks beside AssetList: who took the device (the login name of the operator's account),
// when, and a short comment. An acknowledgement stands while the device's LastPing is the one it
// had when it was acknowledged, so it clears by itself at the device's next answer, whoever reads
// it and whether or not a server has tidied the row away yet. Told marks the acknowledgement that
// a server has run the alert command's "ack" event for; claimed by one statement, so that one
// server of several runs it. An inventory without the table has no acknowledgements.
namespace Acknowledgements
{

// The width of the comment, in characters.
constexpr int CommentWidth = 200;

struct Ack {
    qint64 device = 0;
    QString by;
    // UTC, whole seconds.
    QDateTime at;
    QString comment;
};

// A standing acknowledgement not told yet, with what its alert tells of the device.
struct Untold {
    Ack ack;
    QString address;
    QString deviceName;
    QString site;
    QString role;
    // Day count; 0: never answered.
    double lastAnswer = 0;
};

// The data definition for an engine, harmless when the table exists.
QStringList schemaStatements(DbEngine engine);
bool exists(DbConnection& connection);
// Creates the table; false when it existed already. Throws DbError.
bool create(DbConnection& connection);

// Acknowledges a device (in place of an acknowledgement it had); false when there is no such
// device. Throws DbError.
bool acknowledge(
    DbConnection& connection, qint64 device, const QString& by, const QString& comment, const QDateTime& at);
// Withdraws the acknowledgement of a device; false when it had none.
bool withdraw(DbConnection& connection, qint64 device);
// The acknowledgements that stand, by device.
QMap<qint64, Ack> standing(DbConnection& connection);
// The standing acknowledgements no server has told yet, of devices of these sites (every site
// when empty).
QList<Untold> untold(DbConnection& connection, const QStringList& sites);
// Marks one acknowledgement told; true for the one caller that marked it.
bool claimTold(DbConnection& connection, const Ack& ack);
// Removes the acknowledgements that no longer stand: the device answered, or is gone.
int clearAnswered(DbConnection& connection);

} // namespace Acknowledgements
