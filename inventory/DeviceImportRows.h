#pragma once

#include "inventory/DeviceFields.h"

#include <QByteArray>
#include <QList>

// One device of a device file as it goes into the inventory: added (key 0) or, with updating
// on, written over the device of that key.
struct DeviceImportRow {
    int line = 0;
    DeviceFields fields;
    int key = 0;
};

// The devices a file adds or updates, packed: their texts in UTF-8 in one block, the rest in a
// small record each. A million devices as DeviceImportRow (six strings each, every one its own
// allocation) would take three times the memory.
class DeviceImportRows
{
public:
    qsizetype size() const { return FRecords.size(); }
    bool isEmpty() const { return FRecords.isEmpty(); }
    DeviceImportRow at(qsizetype index) const;
    int keyAt(qsizetype index) const { return FRecords.at(index).key; }
    void append(const DeviceImportRow& row);
    // Moves the row at from to index to (not after it), with key: filters the rows in place.
    void keep(qsizetype from, qsizetype to, int key);
    // Keeps the first count rows.
    void truncate(qsizetype count);
    void clear();
    // Gives back the memory reserved for growth.
    void squeeze();

private:
    struct Record {
        qsizetype offset = 0;
        int line = 0;
        int key = 0;
        int pingInterval = 0;
        bool acceptSlow = false;
    };
    QList<Record> FRecords;
    // The six texts of each row, each ended by a NUL byte, which no text of a device holds.
    QByteArray FTexts;
};
