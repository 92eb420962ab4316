#pragma once

#include <QList>
#include <QString>

#include <functional>

class DbConnection;

// The optional Parent column of a device file: the address of the device's parent, a device of
// the file or of the inventory. A blank cell is no parent (with updating, the device's parent is
// taken away). Parents that are nowhere, and links that would close a cycle with each other or
// with the inventory's, are refused by line; the links go in with the devices, in their
// transaction.
class ImportParents
{
public:
    static const QString Column;
    static bool isColumn(const QString& name);

    // The Parent cell of a line whose device has the address (as stored); answers why the cell is
    // refused, "" when it is taken.
    QString take(int line, const QString& address, const QString& text);
    // Checks the parents against the file's devices and the inventory: problem(line, why) for each
    // refusal. Throws DbError.
    void check(DbConnection& connection, const std::function<void(int line, const QString& why)>& problem);
    // Writes the links of the file once its devices are in. Throws DbError.
    void write(DbConnection& connection) const;

private:
    struct Entry {
        int line = 0;
        QString address;
        // As given, trimmed; "" for no parent. After check(): as stored.
        QString parent;
    };
    QList<Entry> FEntries;
};
