#pragma once

#include "web/WebDevice.h"

#include <QList>

class DbConnection;

// The devices of the web view that are unreachable behind a parent that is down (Unreachable.h):
// marked as read, and listed under their parent in the "Alert" list.

// Sets behind on the unreachable devices; nothing on an inventory without parents. Throws DbError.
void markUnreachable(DbConnection& connection, QList<WebDevice>& devices);
// Puts each unreachable device of the list right under its parent (a chain under the first parent
// that is down); the order is kept otherwise.
void listUnderParents(QList<const WebDevice*>& devices);
