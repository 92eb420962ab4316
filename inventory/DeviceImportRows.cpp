/*
 * Stores each row as a small record plus its six texts, packed into one byte block. append writes
 * the texts as UTF-8 after the end of the block, each ended by a NUL, and records where they
 * start. at walks the same six fields in the same order from that offset to rebuild the row.
 */
#include "inventory/DeviceImportRows.h"

namespace
{

using TextField = QString DeviceFields::*;
// The order in which append writes the texts and at reads them back; both loops use this one list,
// so the two stay in step.
constexpr TextField Texts[] = {&DeviceFields::address, &DeviceFields::deviceName, &DeviceFields::siteName,
    &DeviceFields::role, &DeviceFields::serviceProgram, &DeviceFields::parametres};

} // namespace

DeviceImportRow DeviceImportRows::at(qsizetype index) const
{
    const Record& record = FRecords.at(index);
    DeviceImportRow row {record.line, {}, record.key};
    row.fields.pingInterval = record.pingInterval;
    row.fields.acceptSlow = record.acceptSlow;
    qsizetype start = record.offset;
    for (const TextField text : Texts) {
        // A text holds no NUL, so the next NUL ends this field exactly.
        const qsizetype end = FTexts.indexOf('\0', start);
        row.fields.*text = QString::fromUtf8(FTexts.constData() + start, end - start);
        start = end + 1;
    }
    return row;
}

void DeviceImportRows::append(const DeviceImportRow& row)
{
    FRecords.append({FTexts.size(), row.line, row.key, row.fields.pingInterval, row.fields.acceptSlow});
    for (const TextField text : Texts) {
        FTexts += (row.fields.*text).toUtf8();
        FTexts += '\0';
    }
}

// Only the record is copied; the texts stay where they are in the block. The block's bytes of rows
// dropped by keep or truncate stay until clear.
void DeviceImportRows::keep(qsizetype from, qsizetype to, int key)
{
    FRecords[to] = FRecords.at(from);
    FRecords[to].key = key;
}

void DeviceImportRows::truncate(qsizetype count)
{
    FRecords.resize(count);
}

void DeviceImportRows::clear()
{
    FRecords.clear();
    FTexts.clear();
}

void DeviceImportRows::squeeze()
{
    FRecords.squeeze();
    FTexts.squeeze();
}
