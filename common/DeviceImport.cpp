/*
 * Checks a device file in full before anything is written: the constructor parses the CSV, maps
 * the header onto device columns, turns each row into fields through DeviceRules and compares the
 * addresses with the inventory, collecting every fault in FProblems instead of stopping at the
 * first. The rows that pass stay in FRows, each with key 0 to add a device or the AutoInc of the
 * one device it updates. apply writes only when no problem was found, and repeats the inventory
 * check inside the transaction before writeRows sends inserts and updates in bulk. FLineAddress
 * and FLineName hold the row being judged, so that problem() tags each fault with it.
 */
#include "common/DeviceImport.h"

#include "common/CsvReader.h"
#include "common/DeviceRules.h"
#include "platform/db/BulkInsert.h"
#include "platform/db/BulkUpdate.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/icmp/HostAddress.h"

#include <QScopeGuard>

#include <utility>

namespace
{

const QStringList RequiredColumns {QStringLiteral("IPAddress"), QStringLiteral("DeviceName")};
// Progress is reported once every this many rows written, and once more at the end.
constexpr int ProgressRows = 1000;
// The problems a refusal names; the rest are counted.
constexpr int ProblemsShown = 20;

// Two spellings of one address (blanks around it, host names in another case) are one device.
QString addressKey(const QString& address)
{
    return HostAddress::Parse(address).key();
}

bool isPingColumn(const QString& name)
{
    // Ping columns are accepted in the header, whatever their case or surrounding blanks, but
    // never read.
    for (const QString& column : DeviceRules::PingColumns())
        if (column.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Names the first ProblemsShown problems and counts the rest: 23 problems give 20 lines and "and 3
// more problems".
QString problemsText(const QList<DeviceImportProblem>& problems)
{
    QStringList lines;
    for (const DeviceImportProblem& problem : problems.mid(0, ProblemsShown))
        lines.append(problem.text());
    if (problems.size() > ProblemsShown)
        lines.append(QStringLiteral("and %1 more problems").arg(problems.size() - ProblemsShown));
    return QStringLiteral("Nothing was imported:\n") + lines.join(u'\n');
}

// A progress that answers false ends the import by throwing DbError out of the write loop; an
// empty progress never cancels.
void Report(const DeviceImport::Progress& progress, int done, int total)
{
    if (progress && !progress(done, total))
        throw DbError(QStringLiteral("The import was cancelled; nothing was written."));
}

} // namespace

QString DeviceImportProblem::text() const
{
    // A problem of the whole line, such as a wrong number of fields, has no column.
    if (column.isEmpty())
        return QStringLiteral("line %1: %2").arg(line).arg(message);
    return QStringLiteral("line %1, column %2: %3").arg(line).arg(column, message);
}

DeviceImport::DeviceImport(DbConnection& connection, const QByteArray& file, bool updating)
    : FConnection(connection)
    , FUpdating(updating)
{
    // A CSV fault leaves one problem and drops the rows read before it, so a file read only in
    // part is never compared with the inventory.
    try {
        readFile(file);
    } catch (const CsvError& error) {
        problem(error.line(), {}, error.reason());
        FRows.clear();
        FRefusedRows.clear();
    }
    // Without any row the database is not read at all.
    if (!FRows.isEmpty() || !FRefusedRows.isEmpty())
        checkAgainstInventory();
}

void DeviceImport::problem(int line, const QString& column, const QString& message)
{
    FProblems.append({line, column, message, FLineAddress, FLineName});
}

void DeviceImport::readFile(const QByteArray& file)
{
    CsvReader reader(file);
    QStringList values;
    if (!reader.next(values)) {
        problem(1, {}, QStringLiteral("the file is empty; it needs a header line naming the columns"));
        return;
    }
    // A faulty header stops the reading, since rows cannot be matched to wrong columns.
    if (!readHeader(values, reader.line()))
        return;
    // Maps each address key to the line it first appeared on, to find an address named twice in
    // the file.
    QHash<QString, int> firstLines;
    while (reader.next(values))
        readRow(values, reader.line(), firstLines);
}

bool DeviceImport::readHeader(const QStringList& names, int line)
{
    for (const QString& name : names) {
        const QString column = DeviceRules::ColumnNamed(name);
        if (column.isEmpty() && !isPingColumn(name))
            problem(line, name,
                QStringLiteral("is no column of a device; the columns are %1 (and %2, which are not read)")
                    .arg(DeviceRules::Columns().join(QStringLiteral(", ")),
                        DeviceRules::PingColumns().join(QStringLiteral(", "))));
        else if (!column.isEmpty() && FColumns.contains(column))
            problem(line, column, QStringLiteral("is named twice in the header"));
        else if (!column.isEmpty())
            FColumns.append(column);
        // Every header field gets an entry, "" for a ping or unknown column, so that FFieldColumns
        // lines up with each row's fields by position and readRow skips the unread ones.
        FFieldColumns.append(column);
    }
    for (const QString& required : RequiredColumns)
        if (!FColumns.contains(required))
            problem(line, required, QStringLiteral("is missing from the header; every device needs one"));
    // True only when the header raised no problem.
    return FProblems.isEmpty();
}

void DeviceImport::readRow(const QStringList& values, int line, QHash<QString, int>& firstLines)
{
    if (values.size() != FFieldColumns.size()) {
        problem(line, {},
            QStringLiteral("has %1 fields; the header names %2")
                .arg(values.size())
                .arg(FFieldColumns.size()));
        return;
    }
    DeviceImportRow row {line, {}, 0};
    // Set before the fields are judged, so every problem of this line carries its address and
    // name; the guard clears both on every way out of the function.
    FLineAddress = values.value(FFieldColumns.indexOf(QStringLiteral("IPAddress")));
    FLineName = values.value(FFieldColumns.indexOf(QStringLiteral("DeviceName")));
    const auto forget = qScopeGuard([this] {
        FLineAddress.clear();
        FLineName.clear();
    });
    bool sound = true;
    bool addressTaken = false;
    for (qsizetype at = 0; at < values.size(); ++at) {
        const QString& column = FFieldColumns.at(at);
        if (column.isEmpty())
            continue;
        // Take stores the value into row.fields and answers "" when it accepts it, otherwise the
        // reason for refusing it.
        const QString refused = DeviceRules::Take(row.fields, column, values.at(at));
        if (!refused.isEmpty()) {
            problem(line, column, refused);
            sound = false;
        } else if (column == QLatin1String("IPAddress")) {
            addressTaken = true;
        }
    }
    // A line refused for another reason still holds its address, so that mending the line
    // reveals no second refusal.
    if (!addressTaken)
        return;
    // A repeat of an earlier address is refused and kept in neither list; the earlier line keeps
    // the address.
    const auto first = firstLines.constFind(addressKey(row.fields.address));
    if (first != firstLines.constEnd()) {
        problem(line, QStringLiteral("IPAddress"),
            QStringLiteral("%1 is on line %2 as well; a file names each device once")
                .arg(row.fields.address)
                .arg(first.value()));
        return;
    }
    firstLines.insert(addressKey(row.fields.address), line);
    // Rows refused for other faults are kept apart, only so that the inventory check can report on
    // them too.
    if (sound)
        FRows.append(row);
    else
        FRefusedRows.append(row);
}

void DeviceImport::checkAgainstInventory()
{
    // A multi-hash, since the inventory may already hold one address on several devices.
    QMultiHash<QString, int> stored;
    QHash<int, QString> names;
    DbRows devices = FConnection.run(QStringLiteral("select AutoInc, IPAddress, DeviceName from AssetList"));
    while (devices.next()) {
        stored.insert(addressKey(devices.value(1).toString()), devices.value(0).toInt());
        names.insert(devices.value(0).toInt(), devices.value(2).toString());
    }
    // A refused device leaves the rows: the preview shows it among the problems only. A line
    // refused already is checked too, so that mending it reveals no second refusal.
    const qsizetype sound = FRows.size();
    // FRefusedRows is emptied here, so the second check inside apply starts from the sound rows
    // alone.
    const QList<DeviceImportRow> checked = FRows + std::exchange(FRefusedRows, {});
    QList<DeviceImportRow> taken;
    for (qsizetype at = 0; at < checked.size(); ++at) {
        DeviceImportRow row = checked.at(at);
        const QList<int> keys = stored.values(addressKey(row.fields.address));
        // A row updates a device only when updating and exactly one stored device has its address;
        // with updating and two matches the key stays 0 and the row is refused below.
        row.key = keys.size() == 1 && FUpdating ? keys.constFirst() : 0;
        // Entries from position sound on are refused rows, checked only for the problems they
        // would raise and never kept.
        if (keys.isEmpty() || row.key != 0) {
            if (at < sound)
                taken.append(row);
            continue;
        }
        FLineAddress = row.fields.address;
        FLineName = row.fields.deviceName;
        if (!FUpdating)
            problem(row.line, QStringLiteral("IPAddress"),
                QStringLiteral("%1 is in the inventory already (device \"%2\"); import with updating "
                               "(--update) to update that device")
                    .arg(row.fields.address, names.value(keys.constFirst())));
        else
            problem(row.line, QStringLiteral("IPAddress"),
                QStringLiteral(
                    "%1 belongs to %2 devices in the inventory; it is not clear which one to update")
                    .arg(row.fields.address)
                    .arg(keys.size()));
    }
    // Left are the sound rows that either add a new address or update exactly one device.
    FRows = taken;
    FLineAddress.clear();
    FLineName.clear();
}

int DeviceImport::added() const
{
    int count = 0;
    for (const DeviceImportRow& row : FRows)
        count += row.key == 0 ? 1 : 0;
    return count;
}

int DeviceImport::updated() const
{
    return static_cast<int>(FRows.size()) - added();
}

void DeviceImport::apply(const QString& user, double now, const Progress& progress)
{
    // The whole file is refused while any problem stands.
    if (!FProblems.isEmpty())
        throw DbError(problemsText(FProblems));
    FConnection.inTransaction(
        [&] {
            // Another user may have added one of the addresses since the check.
            checkAgainstInventory();
            if (!FProblems.isEmpty())
                throw DbError(problemsText(FProblems));
            writeRows(user, now, progress);
        },
        QStringLiteral("Importing devices"));
}

void DeviceImport::writeRows(const QString& user, double now, const Progress& progress)
{
    const QStringList stamps {QStringLiteral("ModifiedBy"), QStringLiteral("ModifiedDate")};
    BulkInsert inserts(FConnection, QStringLiteral("AssetList"),
        DeviceFields::Columns() + stamps
            + QStringList {QStringLiteral("CreatedBy"), QStringLiteral("CreatedDate")},
        QStringLiteral("Adding devices"));
    // An update writes the file's columns only: what the file does not name stays as it is.
    QStringList updated;
    // IPValue is written on every update, even when the file does not name it.
    for (const QString& column : DeviceFields::Columns())
        if (FColumns.contains(column) || column == QLatin1String("IPValue"))
            updated.append(column);
    BulkUpdate updates(FConnection, QStringLiteral("AssetList"), QStringLiteral("AutoInc"), updated + stamps,
        QStringLiteral("Updating devices"));
    const int total = static_cast<int>(FRows.size());
    for (int at = 0; at < total; ++at) {
        const DeviceImportRow& row = FRows.at(at);
        QVariantList values;
        // A new device gets every column, an update only the chosen ones, in the order the bulk
        // writers were given.
        for (const QString& column : row.key == 0 ? DeviceFields::Columns() : updated)
            values.append(row.fields.stored(column));
        // Both get the modified stamps after the columns; an insert then appends the created
        // stamps and an update the AutoInc key, matching the column lists above.
        values << user << now;
        if (row.key == 0)
            inserts.add(values << user << now);
        else
            updates.add(values << row.key);
        // For example 2500 rows report at 1000 and 2000, then 2500 after both writers finish.
        if ((at + 1) % ProgressRows == 0)
            Report(progress, at + 1, total);
    }
    // The final report comes only after both writers have finished.
    inserts.finish();
    updates.finish();
    Report(progress, total, total);
}
