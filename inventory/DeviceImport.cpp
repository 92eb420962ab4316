/*
 * Checks a device file, or rows already split into cells, before anything is written. The
 * constructor reads the header and every line, reports what breaks the device rules or repeats an
 * address, then checks the accepted rows against AssetList. Each accepted row keeps key 0 for a
 * new device or the AutoInc of the device it updates. Problems are counted, but only the first
 * ProblemsKept are kept, each tagged with the address and name of the line being read. apply
 * refuses to run while any problem is recorded. Otherwise it checks again inside a transaction and
 * writes inserts, updates and parents in batches.
 */
#include "inventory/DeviceImport.h"

#include "inventory/DeviceRules.h"
#include "platform/db/BatchWriter.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/icmp/HostAddress.h"
#include "text/CsvReader.h"
#include "text/PrintableText.h"

#include <QBuffer>
#include <QScopeGuard>

#include <utility>

namespace
{

// readHeader reports each of these that the header lacks.
const QStringList RequiredColumns {QStringLiteral("IPAddress"), QStringLiteral("DeviceName")};
// Progress is reported after every 1000 rows written, e.g. after rows 1000 and 2000, and once more
// at the end.
constexpr int ProgressRows = 1000;

// Two spellings of one address (blanks around it, host names in another case) are one device.
QString addressKey(const QString& address)
{
    return HostAddress::parse(address).key();
}

bool isPingColumn(const QString& name)
{
    // Names match after trimming and without regard to case; ping columns are accepted in a header
    // but never read.
    for (const QString& column : DeviceRules::pingColumns())
        if (column.compare(name.trimmed(), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

bool isKnownColumn(const QString& name)
{
    // A name counts when DeviceRules maps it, when it is a ping column, or when it is the parents
    // column.
    return !DeviceRules::columnNamed(name).isEmpty() || isPingColumn(name) || ImportParents::isColumn(name);
}

bool allEmpty(const QStringList& values, qsizetype from = 0)
{
    for (qsizetype at = from; at < values.size(); ++at)
        if (!values.at(at).trimmed().isEmpty())
            return false;
    return true;
}

// The header's names without the empty cells a spreadsheet leaves after the last column.
QStringList withoutTrailingEmpty(QStringList names)
{
    // Only trailing blanks go; a blank name between two others stays, and readHeader reports it.
    while (!names.isEmpty() && names.constLast().trimmed().isEmpty())
        names.removeLast();
    return names;
}

// The separator that splits the header into the most columns of a device: a comma, unless a
// semicolon or a tab (as spreadsheets write in many languages) names more.
char separatorOf(const QByteArray& header, int& known)
{
    // The strict comparison keeps the earlier candidate on a tie, so a comma wins ties and a
    // semicolon beats a tab. A header "IPAddress;DeviceName" counts 2 for ';' and so picks it.
    char best = ',';
    known = 0;
    for (const char separator : {',', ';', '\t'}) {
        int count = 0;
        try {
            CsvReader reader(header, separator);
            QStringList names;
            reader.next(names);
            for (const QString& name : std::as_const(names))
                count += isKnownColumn(name) ? 1 : 0;
        } catch (const CsvError&) {
            // Reading the whole file tells what is wrong with the line.
        }
        if (count > known) {
            best = separator;
            known = count;
        }
    }
    return best;
}

// For a header that names no column at all: the separator it most likely uses, when that is
// not a comma.
QString likelySeparator(const QByteArray& header)
{
    // A semicolon is chosen when it outnumbers the commas and at least matches the tabs; a tab is
    // chosen when it outnumbers the commas. For example, "a;b;c" without commas gives "';'".
    const qsizetype commas = header.count(',');
    if (header.count(';') > commas && header.count(';') >= header.count('\t'))
        return QStringLiteral("';'");
    if (header.count('\t') > commas)
        return QStringLiteral("a tab");
    return {};
}

void report(const DeviceImport::Progress& progress, int done, int total)
{
    // A null progress is never called; one that returns false ends the import by throwing DbError
    // out of writeRows.
    if (progress && !progress(done, total))
        throw DbError(QStringLiteral("The import was cancelled; nothing was written."));
}

} // namespace

QString DeviceImportProblem::text() const
{
    if (column.isEmpty())
        return QStringLiteral("line %1: %2").arg(line).arg(message);
    return QStringLiteral("line %1, column %2: %3").arg(line).arg(column, message);
}

DeviceImport::DeviceImport(DbConnection& connection, QIODevice& file, bool updating)
    : FConnection(connection)
    , FUpdating(updating)
{
    // All reading and checking happen here, so a constructed import already holds its rows and
    // problems.
    read(file);
}

DeviceImport::DeviceImport(DbConnection& connection, const QByteArray& file, bool updating)
    : FConnection(connection)
    , FUpdating(updating)
{
    // The bytes are wrapped in a read-only buffer so that they take the same path as a file.
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    read(buffer);
}

DeviceImport::DeviceImport(
    DbConnection& connection, const QStringList& columns, const QList<QStringList>& rows, bool updating)
    : FConnection(connection)
    , FUpdating(updating)
    , FFromFile(false)
{
    if (readHeader(columns, 1)) {
        QHash<QString, int> firstLines;
        int line = 1;
        for (const QStringList& row : rows)
            readRow(row, ++line, firstLines);
    }
    checkRead();
}

void DeviceImport::read(QIODevice& file)
{
    try {
        readFile(file);
    } catch (const CsvError& error) {
        // A malformed line is reported at its line number. The rows read so far are dropped, so
        // the inventory check below has nothing to check.
        problem(error.line(), {}, error.reason());
        FRows.clear();
        FRefusedLines.clear();
    }
    checkRead();
}

void DeviceImport::checkRead()
{
    // Frees the spare capacity left from reading; the inventory check is skipped when no line got
    // far enough to need it.
    FRows.squeeze();
    if (!FRows.isEmpty() || !FRefusedLines.isEmpty())
        checkAgainstInventory();
}

void DeviceImport::problem(int line, const QString& column, const QString& message)
{
    // A file of nothing but errors must not fill the memory with their texts.
    if (FProblemCount++ < ProblemsKept)
        FProblems.append({line, printableText(column), printableText(message), printableText(FLineAddress),
            printableText(FLineName)});
}

QString DeviceImport::problemsText() const
{
    QStringList lines;
    for (const DeviceImportProblem& problem : FProblems)
        lines.append(problem.text());
    // The last line gives the count beyond the kept problems.
    if (FProblemCount > FProblems.size())
        lines.append(QStringLiteral("and %1 more problems").arg(FProblemCount - FProblems.size()));
    return lines.join(u'\n');
}

void DeviceImport::readFile(QIODevice& file)
{
    CsvReader reader(file);
    // The raw header bytes pick the separator before any line is split.
    const QByteArray header = reader.firstLine();
    int known = 0;
    reader.setSeparator(separatorOf(header, known));
    QStringList values;
    if (!reader.next(values)) {
        problem(1, {}, QStringLiteral("the file is empty; it needs a header line naming the columns"));
        return;
    }
    // When no separator reveals a known column, a character count suggests the intended one; known
    // > 0 means detection already worked.
    const QString separator = known == 0 ? likelySeparator(header) : QString();
    if (!separator.isEmpty())
        problem(reader.line(), {},
            QStringLiteral("names no column of a device; the file seems to use %1 as its separator, "
                           "but a device file's header names IPAddress and DeviceName")
                .arg(separator));
    // Any problem so far stops the reading of rows, the separator hint among them.
    if (!readHeader(values, reader.line()))
        return;
    QHash<QString, int> firstLines;
    // firstLines maps each address key to the first line that holds it.
    while (reader.next(values))
        readRow(values, reader.line(), firstLines);
}

bool DeviceImport::readHeader(const QStringList& cells, int line)
{
    // Each header cell adds one entry to FFieldColumns: the accepted column, or empty for a ping
    // column or a refused name, so a row's cells line up by position. FColumns holds only the
    // AssetList columns.
    const QStringList names = withoutTrailingEmpty(cells);
    for (const QString& name : names) {
        const QString column
            = ImportParents::isColumn(name) ? ImportParents::Column : DeviceRules::columnNamed(name);
        if (name.trimmed().isEmpty())
            problem(line, QString::number(FFieldColumns.size() + 1),
                QStringLiteral("has no name in the header; name it, or remove the column"));
        else if (column.isEmpty() && !isPingColumn(name))
            problem(line, name,
                QStringLiteral("is no column of a device; the columns are %1 (and %2, which are not read)")
                    .arg(DeviceRules::columns().join(QStringLiteral(", ")),
                        DeviceRules::pingColumns().join(QStringLiteral(", "))));
        else if (!column.isEmpty() && (FColumns.contains(column) || FFieldColumns.contains(column)))
            problem(line, column, QStringLiteral("is named twice in the header"));
        else if (column == ImportParents::Column) {
            // Not a column of AssetList: its cells go to FParents.
        } else if (!column.isEmpty())
            FColumns.append(column);
        FFieldColumns.append(column);
    }
    for (const QString& required : RequiredColumns)
        if (!FColumns.contains(required))
            problem(line, required, QStringLiteral("is missing from the header; every device needs one"));
    // True only when no problem at all has been recorded so far.
    return FProblems.isEmpty();
}

void DeviceImport::readRow(const QStringList& values, int line, QHash<QString, int>& firstLines)
{
    // A line of empty cells is what a spreadsheet writes for a row it once used.
    if (allEmpty(values))
        return;
    // So are empty cells beyond the header's last column; a value there belongs to no column.
    if (values.size() > FFieldColumns.size() && !allEmpty(values, FFieldColumns.size())) {
        for (qsizetype at = FFieldColumns.size(); at < values.size(); ++at)
            if (!values.at(at).trimmed().isEmpty())
                problem(line, QString::number(at + 1),
                    QStringLiteral("holds \"%1\", but the header names no column there").arg(values.at(at)));
        return;
    }
    // A short line is refused as a whole, not read partly.
    if (values.size() < FFieldColumns.size()) {
        problem(line, {},
            QStringLiteral("has %1 fields; the header names %2")
                .arg(values.size())
                .arg(FFieldColumns.size()));
        return;
    }
    // Key 0 means a new device; checkAgainstInventory sets the real key.
    DeviceImportRow row {line, {}, 0};
    // QList::value gives an empty string for a missing column's -1, so the tags stay empty then.
    FLineAddress = values.value(FFieldColumns.indexOf(QStringLiteral("IPAddress")));
    FLineName = values.value(FFieldColumns.indexOf(QStringLiteral("DeviceName")));
    // Clears the tags on every return, so later problems are not tagged with this line.
    const auto forget = qScopeGuard([this] {
        FLineAddress.clear();
        FLineName.clear();
    });
    bool sound = true;
    bool addressTaken = false;
    qsizetype parentAt = -1;
    for (qsizetype at = 0; at < FFieldColumns.size(); ++at) {
        const QString& column = FFieldColumns.at(at);
        if (column == ImportParents::Column)
            parentAt = at;
        if (column.isEmpty() || column == ImportParents::Column)
            continue;
        // Fills row.fields from the cell; a non-empty return is the refusal text.
        const QString refused = DeviceRules::take(row.fields, column, values.at(at));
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
    // The first line with an address wins; a later one is reported with the first line's number
    // and is not kept among the refused lines.
    const auto first = firstLines.constFind(addressKey(row.fields.address));
    if (first != firstLines.constEnd()) {
        problem(line, QStringLiteral("IPAddress"),
            QStringLiteral("%1 is on line %2 as well; a file names each device once")
                .arg(row.fields.address)
                .arg(first.value()));
        return;
    }
    firstLines.insert(addressKey(row.fields.address), line);
    // The parents cell is taken only from a line that is otherwise sound.
    if (sound && parentAt >= 0) {
        const QString refused = FParents.take(line, row.fields.address, values.at(parentAt));
        if (!refused.isEmpty()) {
            problem(line, ImportParents::Column, refused);
            sound = false;
        }
    }
    // A refused line keeps its address and name, so the inventory check still reports against
    // them.
    if (sound)
        FRows.append(row);
    else
        FRefusedLines.append({line, row.fields.address, row.fields.deviceName});
}

void DeviceImport::checkAgainstInventory()
{
    // A multi-hash, because the inventory may hold one address for more than one device.
    QMultiHash<QString, int> stored;
    QHash<int, QString> names;
    DbRows devices = FConnection.run(QStringLiteral("select AutoInc, IPAddress, DeviceName from AssetList"));
    while (devices.next()) {
        stored.insert(addressKey(devices.value(1).toString()), devices.value(0).toInt());
        names.insert(devices.value(0).toInt(), devices.value(2).toString());
    }
    // A refused device leaves the rows: the preview shows it among the problems only. The rows
    // are kept in place: a copy of a million of them would double the memory the import takes.
    qsizetype taken = 0;
    // Accepted rows move down over the refused ones: with rows 0, 1 and 2 and row 1 refused, row 2
    // goes to place 1 and the list is cut to 2. Each kept row takes the first matching AutoInc, or
    // 0 for a new device.
    for (qsizetype at = 0; at < FRows.size(); ++at) {
        const DeviceImportRow row = FRows.at(at);
        const QList<int> keys = stored.values(addressKey(row.fields.address));
        if (!refusedByInventory(row.line, row.fields.address, row.fields.deviceName, keys, names))
            FRows.keep(at, taken++, keys.isEmpty() ? 0 : keys.constFirst());
    }
    FRows.truncate(taken);
    // A line refused already is checked too, so that mending it reveals no second refusal.
    for (const RefusedLine& line : std::exchange(FRefusedLines, {}))
        refusedByInventory(
            line.line, line.address, line.deviceName, stored.values(addressKey(line.address)), names);
    // Parent problems are reported against the parents column.
    FParents.check(
        FConnection, [this](int line, const QString& why) { problem(line, ImportParents::Column, why); });
}

bool DeviceImport::refusedByInventory(int line, const QString& address, const QString& deviceName,
    const QList<int>& keys, const QHash<int, QString>& names)
{
    // An address passes when it is new, or when updating and exactly one device holds it.
    // Otherwise it is refused: as already present when not updating, or as ambiguous with two or
    // more matches.
    if (keys.isEmpty() || (FUpdating && keys.size() == 1))
        return false;
    // Tags the problem with the refused line's values.
    FLineAddress = address;
    FLineName = deviceName;
    if (!FUpdating)
        problem(line, QStringLiteral("IPAddress"),
            QStringLiteral("%1 is in the inventory already (device \"%2\")%3")
                .arg(address, names.value(keys.constFirst()),
                    FFromFile ? QStringLiteral("; import with updating (--update) to update that device")
                              : QString()));
    else
        problem(line, QStringLiteral("IPAddress"),
            QStringLiteral("%1 belongs to %2 devices in the inventory; it is not clear which one to update")
                .arg(address)
                .arg(keys.size()));
    FLineAddress.clear();
    FLineName.clear();
    return true;
}

int DeviceImport::added() const
{
    int count = 0;
    for (qsizetype at = 0; at < FRows.size(); ++at)
        count += FRows.keyAt(at) == 0 ? 1 : 0;
    return count;
}

int DeviceImport::updated() const
{
    return static_cast<int>(FRows.size()) - added();
}

void DeviceImport::apply(const QString& user, double now, const Progress& progress)
{
    // Any recorded problem blocks the write, refused lines included.
    if (!FProblems.isEmpty())
        throw DbError(QStringLiteral("Nothing was imported:\n") + problemsText());
    FConnection.inTransaction(
        [&] {
            // Another user may have added one of the addresses since the check.
            checkAgainstInventory();
            if (!FProblems.isEmpty())
                throw DbError(QStringLiteral("Nothing was imported:\n") + problemsText());
            writeRows(user, now, progress);
        },
        QStringLiteral("Importing devices"));
}

void DeviceImport::writeRows(const QString& user, double now, const Progress& progress)
{
    const QStringList stamps {QStringLiteral("ModifiedBy"), QStringLiteral("ModifiedDate")};
    const auto columns = [](const QStringList& names) {
        QList<BatchTable::Column> columns;
        for (const QString& name : names)
            columns.append({name});
        return columns;
    };
    // An insert writes every field column in DeviceFields order, then the modification stamps,
    // then the creation stamps.
    BatchWriter inserts(FConnection,
        {QStringLiteral("AssetList"), BatchTable::Mode::Insert, {},
            columns(DeviceFields::columns() + stamps
                + QStringList {QStringLiteral("CreatedBy"), QStringLiteral("CreatedDate")})},
        QStringLiteral("Adding devices"));
    // An update writes the file's columns only: what the file does not name stays as it is.
    QStringList updated;
    // IPValue is always updated because it is derived from the address, which every file names.
    for (const QString& column : DeviceFields::columns())
        if (FColumns.contains(column) || column == QLatin1String("IPValue"))
            updated.append(column);
    // An update's values begin with the row's AutoInc key.
    BatchWriter updates(FConnection,
        {QStringLiteral("AssetList"), BatchTable::Mode::Update, {QStringLiteral("AutoInc")},
            columns(updated + stamps)},
        QStringLiteral("Updating devices"));
    const int total = static_cast<int>(FRows.size());
    for (int at = 0; at < total; ++at) {
        const DeviceImportRow& row = FRows.at(at);
        QVariantList values;
        if (row.key != 0)
            values.append(row.key);
        for (const QString& column : row.key == 0 ? DeviceFields::columns() : updated)
            values.append(row.fields.stored(column));
        values << user << now;
        BatchWriter& writer = row.key == 0 ? inserts : updates;
        // The stream adds user and now a second time for an insert, filling CreatedBy and
        // CreatedDate.
        writer.add(row.key == 0 ? values << user << now : values);
        // A statement's rows at a time, inside the import's transaction.
        if (writer.pending() >= writer.rowsPerStatement())
            writer.write();
        if ((at + 1) % ProgressRows == 0)
            report(progress, at + 1, total);
    }
    // Each writer's remaining rows go out, then the parents.
    inserts.write();
    updates.write();
    FParents.write(FConnection);
    report(progress, total, total);
}
