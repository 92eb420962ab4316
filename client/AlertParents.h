#pragma once

#include "inventory/Unreachable.h"

#include <QByteArray>
#include <QHash>

class DbConnection;
struct SqlStatement;

// The devices of the "Alert" tab that are unreachable behind a parent that is down: read with the
// list, each is listed under its parent (a chain of them under the first parent that is down) and
// its cells say so. An inventory without parents lists as it always did.
class AlertParents
{
public:
    // After a logon: whether the inventory has parents at all (asked once).
    void logon(DbConnection& connection);
    void clear();

    // Before the Alert list opens: reads who is unreachable now and, when any device is, orders
    // the statement so that each comes right under its parent, the list's own order kept
    // otherwise. Throws DbError.
    void arrange(DbConnection& connection, SqlStatement& statement);
    // Forgets the devices behind parents: a role tab shows none.
    void forget() { FBehind.clear(); }

    bool isEmpty() const { return FBehind.isEmpty(); }
    // The parent a listed device is unreachable behind; nullptr when it is not.
    const Unreachable::Behind* behind(qint64 key) const;
    // How many parents down a listed device hangs (0 for one that is not behind any).
    int depth(qint64 key) const;

private:
    bool FEnabled = false;
    QHash<qint64, Unreachable::Behind> FBehind;
};
