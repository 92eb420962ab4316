#pragma once

class DbConnection;

// Opens the connection for creating and creates the inventory tables: true when they were
// created, false when the database had them already. When that fails, an SQLite file that this
// call created is removed again (a file with no tables is no inventory) and the DbError goes on.
bool createInventoryTables(DbConnection& connection);
