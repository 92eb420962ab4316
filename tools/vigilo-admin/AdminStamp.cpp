/*
 * Picks the user name stamped on written devices: the connection string's User ID, or the current
 * user when that is empty.
 */
#include "tools/vigilo-admin/AdminStamp.h"

#include "platform/machine/UserNames.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"

QString adminStampUser(const DbConnection& connection)
{
    const QString user = ConnectionString(connection.connectionString()).value(QStringLiteral("User ID"));
    return user.isEmpty() ? UserNames::current() : user;
}
