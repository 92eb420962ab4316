#pragma once

#include <memory>

class DbConnection;
class SQLiteFileWatch;
class TADOLink;

// The main window's watch over its connection between two re-reads of the list: it notes the
// SQLite file a logon opened, stops a re-read when that file was deleted, replaced or truncated
// since, and opens the connection again after a re-read that failed.
class ConnectionWatch final
{
public:
    ConnectionWatch(DbConnection& connection, TADOLink& link);
    ~ConnectionWatch();
    ConnectionWatch(const ConnectionWatch&) = delete;
    ConnectionWatch& operator=(const ConnectionWatch&) = delete;

    // After a logon: the file the connection has just opened.
    void remember();
    // Throws DbError when the file is no longer the one the connection opened, after closing the
    // connection without writing its journal into what is there now.
    void check();
    // Opens the connection again without closing the list: the rows read last stay on screen
    // until a re-read succeeds. A database that went away may have taken the connection with it.
    void reconnect();

private:
    DbConnection& FConnection;
    TADOLink& FLink;
    std::unique_ptr<SQLiteFileWatch> FFile;
};
