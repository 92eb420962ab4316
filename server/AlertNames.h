#pragma once

#include "server/AlertChange.h"

#include <QList>

class DbConnection;

// Fills in the device, site and role of each change from the inventory, as they are now. Only
// the few devices that changed are read, after the pass. Throws DbError.
void nameAlertDevices(DbConnection& connection, QList<AlertChange>& changes);
