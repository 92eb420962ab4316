#pragma once

#include <QString>

class DbConnection;

// Tells whether the SQLite file a connection holds open is still the inventory at its path.
// Deleted, replaced or truncated under a running program (the server's passes, the client's
// re-reads), the open file would go on showing rows and taking writes that nobody else sees, and
// ending the connection would write its journal into whatever file is at the path by then. The
// check never opens the files itself: only SQLite does, so that no lock of its is dropped.
class SQLiteFileWatch
{
public:
    // Notes the file the connection has just opened; other engines are not watched.
    void remember(DbConnection& connection);
    // Why the open file is no longer the one at its path; "" while it is, or when nothing is
    // watched.
    QString changed(DbConnection& connection);
    // The error in plain words when SQLite said the file is damaged (its corruption codes); the
    // error as it is for any other failure or engine.
    static QString explained(const DbConnection& connection, const QString& error);
    // Closes the connection; when its file is no longer the one at the path, without writing the
    // journal back into it.
    void close(DbConnection& connection);

private:
    enum class Change { None, Deleted, Replaced, Truncated };
    Change check(DbConnection& connection);

    QString FPath;
    // Size of the file when last seen: it only shrinks when somebody truncates it.
    qint64 FSize = -1;
};
