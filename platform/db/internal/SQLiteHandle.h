#pragma once

class DbConnection;
struct sqlite3;

// The SQLite handle behind a connection, for what only SQLite's own API does (file checks, online
// backup); the one place that reaches it.
class SQLiteHandle
{
public:
    SQLiteHandle() = delete;
    // Null for other drivers and for a closed connection.
    static sqlite3* of(const DbConnection& connection);
};
