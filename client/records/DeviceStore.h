#pragma once

#include "inventory/DeviceFields.h"

#include <QString>

class DbConnection;
class DbQuery;

// Saves one device through the edit dialog's result set on AssetList: a new device with its
// creation stamps; an existing one read again first (the server's columns and another client's
// save included); both with the address's IPValue and the modification stamps. A device that
// another user deleted meanwhile is an error that says so and what to do.
class DeviceStore
{
public:
    DeviceStore(DbConnection& connection, DbQuery& rows);

    // Inserts a new device (key 0) or updates the device with the key; answers the key of the row
    // written. Throws DbError; nothing is written then.
    int save(int key, const DeviceFields& fields, const QString& user, double now);

private:
    void prepareRow(int key, const QString& user, double now);
    bool deviceGone(int key);

    DbConnection& FConnection;
    DbQuery& FRows;
};
