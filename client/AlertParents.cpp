#include "client/AlertParents.h"

#include "inventory/DeviceParents.h"
#include "platform/db/DbQuery.h"
#include "platform/db/SqlStatement.h"

#include <QtEndian>

void AlertParents::logon(DbConnection& connection)
{
    FEnabled = DeviceParents::exists(connection);
    FBehind.clear();
}

void AlertParents::clear()
{
    FEnabled = false;
    FBehind.clear();
}

void AlertParents::arrange(DbConnection& connection, SqlStatement& statement)
{
    FBehind = FEnabled ? Unreachable::read(connection) : QHash<qint64, Unreachable::Behind>();
    if (FBehind.isEmpty())
        return;
    // The list's own order, as the grid would show it: each device's place in it.
    QHash<qint64, quint32> places;
    {
        DbQuery list(&connection);
        list.setStatement(statement);
        list.open();
        const int autoInc = list.fieldIndex(QStringLiteral("AutoInc"));
        for (int row = 0; row < list.recordCount(); ++row)
            places.insert(list.rowValue(row, autoInc).toLongLong(), quint32(row));
    }
    // A device's key is the places of its chain, from the first parent that is down to itself:
    // compared byte by byte, a parent comes right before everything behind it.
    QHash<qint64, QByteArray> keys;
    for (auto place = places.cbegin(); place != places.cend(); ++place) {
        QByteArray key;
        qint64 at = place.key();
        for (int steps = 0; steps <= FBehind.size(); ++steps) {
            key.prepend(4, '\0');
            qToBigEndian(places.value(at, 0xFFFFFFFFu), key.data());
            const auto up = FBehind.constFind(at);
            if (up == FBehind.cend())
                break;
            at = up->parent;
        }
        keys.insert(place.key(), key);
    }
    statement.order = {
        QStringLiteral("AutoInc"), [keys](const QVariant& value) { return keys.value(value.toLongLong()); }};
}

const Unreachable::Behind* AlertParents::behind(qint64 key) const
{
    const auto found = FBehind.constFind(key);
    return found == FBehind.cend() ? nullptr : &*found;
}

int AlertParents::depth(qint64 key) const
{
    int depth = 0;
    for (auto up = FBehind.constFind(key); up != FBehind.cend() && depth <= FBehind.size();
         up = FBehind.constFind(up->parent))
        ++depth;
    return depth;
}
