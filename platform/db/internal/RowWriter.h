#pragma once

#include "platform/db/WriteTarget.h"

#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVariantList>

class DbConnection;

// Writes single rows of a result set back to the table it names, each row by its key: the update
// of the assigned columns of a row, the insert of a new row and the delete of a row. After a write
// the stored row is read back, so that defaults and the columns another program writes come into
// the result. Failures throw DbError.
class RowWriter
{
public:
    // fields: the names of the result's fields, named like the table's columns.
    RowWriter(DbConnection& connection, WriteTarget target, QStringList fields);

    // Index of the key column among the fields, without regard to case; -1 when they lack it.
    int keyIndex() const { return FKeyIndex; }

    // Writes the given columns of row to the stored row with key; answers the row as stored.
    // Throws when no row has the key any more.
    QVariantList update(const QVariant& key, const QVariantList& row, const QList<int>& columns);
    // Inserts a row of the given columns of row; answers the row as stored, with the key the
    // database gave it. Throws when the database does not tell that key; the insert is then undone
    // unless it runs inside a transaction of the caller's.
    QVariantList insert(const QVariantList& row, const QList<int>& columns);
    // Throws when no row has the key.
    void remove(const QVariant& key);

private:
    QVariant insertedKey(const QString& insert, const QVariantList& values);
    QVariant sqliteInsertedKey(const QString& insert, const QVariantList& values);
    QVariant lastRowid();
    void reread(const QVariant& key, QVariantList& row);
    QString keyName() const;

    DbConnection& FConnection;
    WriteTarget FTarget;
    QStringList FFields;
    int FKeyIndex = -1;
};
