#pragma once

#include <QByteArray>
#include <QString>

class DbConnection;

// Reading a WAL-mode SQLite file as a user who may not write its folder: SQLite needs the WAL index
// file beside the database, and cannot make it when no writer has the file open. Between writers
// the database file alone holds every committed change, so a copy of it, read twice alike, is a
// consistent snapshot; it is read into memory and opened there, read-only.
class SQLiteSnapshot
{
public:
    SQLiteSnapshot() = delete;
    // Whether the file is a WAL-mode database without a write-ahead log beside it, the one case a
    // snapshot reads in full.
    static bool needed(const QString& file);
    // The file's bytes as one consistent state; throws DbError when it cannot be read or kept
    // changing.
    static QByteArray read(const QString& file);
    // Opens bytes as connection's open in-memory database, read-only; answers SQLite's reason when
    // it refuses them ("" when loaded).
    static QString load(DbConnection& connection, QByteArray bytes);
    // What a reader needs when a read-only open failed, as a sentence to add to the reason ("" when
    // nothing is known to help).
    static QString Hint(const QString& file);
};
