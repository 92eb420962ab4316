#pragma once

#include <QString>

class DbConnection;

// A consistent copy of an open SQLite inventory, made by SQLite's online backup while other
// programs read and write it: the copy holds the inventory as one moment saw it, never a mix of
// pages from before and after a write, which copying the file (or its journal) can give.
class SQLiteBackup
{
public:
    SQLiteBackup() = delete;
    // Copies the connection's database into file, which must not exist: a backup never writes
    // over anything. The copy gets the inventory file's permission bits. Throws DbError; a copy
    // begun is removed then.
    static void copy(DbConnection& connection, const QString& file);
};
