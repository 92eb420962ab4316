/*
 * Holds a whole result set in memory behind a cursor, with access to fields and row editing. open
 * runs the statement through DbDriver, copies every row along with the field names and types,
 * sorts the rows when an order is set, and then signals; close clears all of it. Edits and appends
 * go into FBuffer while FState is Edit or Insert, and FAssigned records which columns were set.
 * post writes the buffer through a RowWriter for the statement's target and puts the row it
 * returns into FRows. Moving the cursor posts a pending edit first, and change signals are held
 * back while controls are disabled.
 */
#include "platform/db/DbQuery.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/internal/DbDriver.h"
#include "platform/db/internal/RowWriter.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>
#include <utility>

namespace
{

bool isNumber(const QVariant& value)
{
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Double:
    case QMetaType::Float:
    // Bool counts as a number, so true matches 1.
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Exact match as Locate does it: numbers by value whatever their width, anything else by text.
bool sameValue(const QVariant& stored, const QVariant& wanted)
{
    // A null matches only another null.
    if (stored.isNull() || wanted.isNull())
        return stored.isNull() && wanted.isNull();
    // Example: a stored LongLong 42 and a wanted Int 42 compare as 42.0 == 42.0. A stored text
    // "42" is no number, so both values compare as text "42".
    if (isNumber(stored) && isNumber(wanted))
        return stored.toDouble() == wanted.toDouble();
    return stored.toString() == wanted.toString();
}

} // namespace

DbQuery::DbQuery(DbConnection* connection, QObject* parent)
    : QObject(parent)
{
    // Goes through setConnection so that the link to aboutToClose is made.
    setConnection(connection);
}

DbQuery::~DbQuery() = default;

DbConnection* DbQuery::connection() const
{
    return FConnection.data();
}

void DbQuery::setConnection(DbConnection* connection)
{
    // Same connection: the result stays open.
    if (connection == FConnection)
        return;
    // The rows came from the old connection, so they are closed before it is swapped.
    close();
    // Drops every link from the old connection to this query.
    if (FConnection)
        disconnect(FConnection, nullptr, this, nullptr);
    FConnection = connection;
    // Closing a connection closes the result sets on it, as a new logon expects.
    if (FConnection)
        connect(FConnection, &DbConnection::aboutToClose, this, &DbQuery::close);
}

void DbQuery::setSql(const QString& text, const QVariantList& values)
{
    // No target, so the result set is read-only.
    setStatement({text, values, {}});
}

void DbQuery::setStatement(const SqlStatement& statement)
{
    // Any change of statement closes the current result.
    close();
    FSql = statement.text;
    FValues = statement.values;
    FTarget = statement.target;
    FOrder = statement.order;
}

QString DbQuery::where() const
{
    return FConnection ? FConnection->describe() : QStringLiteral("no connection");
}

void DbQuery::open()
{
    close();
    if (!FConnection)
        throw DbError(QStringLiteral("The query has no connection: %1").arg(FSql));
    QSqlQuery query = DbDriver::run(*FConnection, FSql, FValues);
    // Statements that yield no rows are refused; execSql is the way to run them.
    if (!query.isSelect())
        throw DbError(QStringLiteral("The statement returned no rows to read on %1: %2").arg(where(), FSql));
    const QSqlRecord record = query.record();
    QList<QVariantList> rows;
    const int columns = static_cast<int>(record.count());
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(query.value(i));
        rows.append(row);
    }
    // A read that fails ends the next() loop early, so the error is checked only after the loop.
    if (query.lastError().isValid())
        throw DbError(QStringLiteral("Reading the result failed on %1: %2\nStatement: %3")
                          .arg(where(), query.lastError().text(), FSql));
    // Names are set before ordered(), which finds the order field through fieldIndex.
    FFieldNames.clear();
    FFieldTypes.clear();
    for (int i = 0; i < columns; ++i) {
        FFieldNames.append(record.fieldName(i));
        FFieldTypes.append(record.field(i).metaType());
    }
    FRows = ordered(std::move(rows));
    FOpen = true;
    // The cursor starts at the first row with BOF set; an empty result gives -1 with BOF and EOF
    // both set.
    FCurrent = FRows.isEmpty() ? -1 : 0;
    FBof = true;
    FEof = FRows.isEmpty();
    emit afterOpen();
    notifyData();
    notifyCurrent();
}

QList<QVariantList> DbQuery::ordered(QList<QVariantList> rows) const
{
    // No order key: rows keep the order the database gave.
    if (!FOrder.key)
        return rows;
    const int field = fieldIndex(FOrder.field);
    if (field < 0)
        throw DbError(QStringLiteral("The result has no field \"%1\" to order its rows by: %2").arg(FOrder.field, FSql));
    // The order's places are computed from each row's value in the order field, and
    // RowOrder::apply then rearranges the rows.
    RowOrder::apply(rows, FOrder.places(rows.size(), [&](qsizetype row) { return rows[row].at(field); }));
    return rows;
}

void DbQuery::close()
{
    // Already closed: afterClose is not emitted again.
    if (!FOpen)
        return;
    FOpen = false;
    FRows.clear();
    FFieldNames.clear();
    FFieldTypes.clear();
    FCurrent = -1;
    FBof = FEof = true;
    // A pending edit or insert is dropped without being written.
    FState = State::Browse;
    FBuffer.clear();
    FAssigned.clear();
    emit afterClose();
}

int DbQuery::execSql()
{
    // Closes any open result before running a statement that returns a count of affected rows.
    close();
    if (!FConnection)
        throw DbError(QStringLiteral("The query has no connection: %1").arg(FSql));
    return FConnection->execute(FSql, FValues);
}

void DbQuery::requireOpen() const
{
    if (!FOpen)
        throw DbError(FSql.isEmpty() ? QStringLiteral("The result set is closed (nothing was read yet)")
                                     : QStringLiteral("The result set is closed: %1").arg(FSql));
}

void DbQuery::requireRow() const
{
    requireOpen();
    if (FCurrent < 0)
        throw DbError(QStringLiteral("The result set has no current row: %1").arg(FSql));
}

void DbQuery::moveTo(int index, bool bof, bool eof)
{
    // Leaving a row that is being written writes it first.
    if (FState != State::Browse)
        post();
    const bool moved = index != FCurrent;
    FCurrent = index;
    FBof = bof;
    FEof = eof;
    // BOF and EOF are always updated; currentChanged fires only when the row index changes.
    if (moved)
        notifyCurrent();
}

void DbQuery::first()
{
    requireOpen();
    moveTo(FRows.isEmpty() ? -1 : 0, true, FRows.isEmpty());
}

void DbQuery::last()
{
    requireOpen();
    // On an empty result this gives index -1 with BOF and EOF both set.
    moveTo(static_cast<int>(FRows.size()) - 1, FRows.isEmpty(), true);
}

void DbQuery::next()
{
    requireOpen();
    // Example: with 3 rows at index 2, next stays on index 2 and sets EOF.
    if (FCurrent + 1 < FRows.size())
        moveTo(FCurrent + 1, false, false);
    else
        moveTo(FCurrent, FRows.isEmpty(), true);
}

void DbQuery::prior()
{
    requireOpen();
    // At the first row, prior stays put and sets BOF.
    if (FCurrent > 0)
        moveTo(FCurrent - 1, false, false);
    else
        moveTo(FCurrent, true, FRows.isEmpty());
}

int DbQuery::recNo() const
{
    // One-based; 0 while closed or while an appended row is not yet posted.
    return FOpen && FState != State::Insert ? FCurrent + 1 : 0;
}

void DbQuery::setRecNo(int recNo)
{
    requireOpen();
    // Numbers outside 1..row count are ignored, without an error.
    if (recNo >= 1 && recNo <= FRows.size())
        moveTo(recNo - 1, false, false);
}

bool DbQuery::locate(const QString& field, const QVariant& value)
{
    requireOpen();
    const int column = requireField(field);
    // A linear scan; the first matching row wins.
    for (int i = 0; i < FRows.size(); ++i) {
        if (sameValue(FRows.at(i).at(column), value)) {
            moveTo(i, false, false);
            return true;
        }
    }
    return false;
}

QString DbQuery::fieldName(int index) const
{
    return FFieldNames.value(index);
}

int DbQuery::fieldIndex(const QString& name) const
{
    for (int i = 0; i < FFieldNames.size(); ++i) {
        // Without regard to case; with duplicate names the first one wins.
        if (FFieldNames.at(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int DbQuery::requireField(const QString& name) const
{
    requireOpen();
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("The result has no field \"%1\": %2").arg(name, FSql));
    return index;
}

QMetaType::Type DbQuery::fieldType(const QString& name) const
{
    return fieldType(requireField(name));
}

QMetaType::Type DbQuery::fieldType(int index) const
{
    // An index out of range gives UnknownType rather than an error.
    if (index < 0 || index >= FFieldTypes.size())
        return QMetaType::UnknownType;
    return static_cast<QMetaType::Type>(FFieldTypes.at(index).id());
}

const QVariantList* DbQuery::currentValues() const
{
    // While editing or appending, the buffer stands for the current row.
    if (FState != State::Browse)
        return &FBuffer;
    if (FCurrent < 0 || FCurrent >= FRows.size())
        return nullptr;
    return &FRows.at(FCurrent);
}

QVariant DbQuery::value(int index) const
{
    requireOpen();
    const QVariantList* row = currentValues();
    if (!row || index < 0 || index >= row->size())
        return {};
    return row->at(index);
}

QVariant DbQuery::rowValue(int row, int index) const
{
    if (!FOpen || row < 0 || row >= FRows.size())
        return {};
    // Only Edit overlays the buffer on its row; an appended row is not in FRows until posted.
    const QVariantList& values = FState == State::Edit && row == FCurrent ? FBuffer : FRows.at(row);
    return index >= 0 && index < values.size() ? values.at(index) : QVariant();
}

QVariant DbQuery::value(const QString& name) const
{
    return value(requireField(name));
}

QString DbQuery::asString(int index) const
{
    const QVariant v = value(index);
    if (v.isNull())
        return {};
    // Floating-point values read as the classic general format of 15 significant digits.
    if (v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Float)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

QString DbQuery::asString(const QString& name) const
{
    return asString(requireField(name));
}

int DbQuery::asInteger(const QString& name) const
{
    const QVariant v = value(name);
    // Null gives 0, and so does text that toInt cannot parse.
    return v.isNull() ? 0 : v.toInt();
}

double DbQuery::asFloat(const QString& name) const
{
    const QVariant v = value(name);
    return v.isNull() ? 0.0 : v.toDouble();
}

bool DbQuery::isNull(const QString& name) const
{
    return value(name).isNull();
}

RowWriter DbQuery::writer() const
{
    requireOpen();
    if (FTarget.isEmpty())
        throw DbError(QStringLiteral("The result is read-only: the statement names no table to write to: %1")
                          .arg(FSql));
    if (!FConnection)
        throw DbError(QStringLiteral("The query has no connection: %1").arg(FSql));
    RowWriter writer(*FConnection, FTarget, FFieldNames);
    // The writer must find the target's key column among the result's fields to address rows.
    if (writer.keyIndex() < 0)
        throw DbError(
            QStringLiteral("Rows of %1 can only be written through a result that holds its key %2: %3")
                .arg(FTarget.table, FTarget.keyColumn, FSql));
    return writer;
}

QList<int> DbQuery::assignedColumns() const
{
    QList<int> columns = FAssigned.values();
    // Sorted so that the columns are handed over in field order.
    std::sort(columns.begin(), columns.end());
    return columns;
}

void DbQuery::edit()
{
    // Already editing or appending: the buffer is kept as it is.
    if (FState != State::Browse)
        return;
    requireRow();
    // Called only for its checks, so editing a read-only result fails here instead of at post().
    writer();
    FBuffer = FRows.at(FCurrent);
    FAssigned.clear();
    FState = State::Edit;
}

void DbQuery::append()
{
    requireOpen();
    if (FState == State::Insert)
        return;
    // A pending edit is written before the append starts.
    if (FState == State::Edit)
        post();
    writer();
    FBuffer = QVariantList();
    // Each field starts as a null of its own type.
    for (const QMetaType& type : FFieldTypes)
        FBuffer.append(QVariant(type));
    FAssigned.clear();
    // Remembered so that cancel can return the cursor to this row.
    FCurrentBeforeInsert = FCurrent;
    FState = State::Insert;
    notifyCurrent();
}

void DbQuery::setValue(const QString& name, const QVariant& value)
{
    const int index = requireField(name);
    if (FState == State::Browse)
        throw DbError(QStringLiteral("The row is not in edit or append mode: %1").arg(FSql));
    // The key column is refused in both Edit and Insert.
    if (FFieldNames.at(index).compare(FTarget.keyColumn, Qt::CaseInsensitive) == 0)
        throw DbError(
            QStringLiteral("%1 is assigned by the database and cannot be set").arg(FTarget.keyColumn));
    FBuffer[index] = value;
    FAssigned.insert(index);
}

void DbQuery::post()
{
    if (FState == State::Browse)
        return;
    RowWriter rows = writer();
    if (FState == State::Edit) {
        // Updates the row by its stored key value and keeps the row the writer returns; if the
        // writer throws, the state stays Edit with the buffer intact.
        FRows[FCurrent] = rows.update(FRows.at(FCurrent).at(rows.keyIndex()), FBuffer, assignedColumns());
    } else {
        FRows.append(rows.insert(FBuffer, assignedColumns()));
        // The posted insert becomes the current row, at the end.
        FCurrent = static_cast<int>(FRows.size()) - 1;
        FBof = FEof = false;
    }
    FState = State::Browse;
    FAssigned.clear();
    FBuffer.clear();
    notifyData();
}

void DbQuery::cancel()
{
    if (FState == State::Browse)
        return;
    const bool wasInsert = FState == State::Insert;
    FState = State::Browse;
    FBuffer.clear();
    FAssigned.clear();
    // Only a cancelled insert moves the cursor, back to the row it left.
    if (wasInsert) {
        FCurrent = FCurrentBeforeInsert;
        notifyCurrent();
    }
    notifyData();
}

void DbQuery::deleteRow()
{
    // Deleting an unposted appended row only discards it.
    if (FState == State::Insert) {
        cancel();
        return;
    }
    requireRow();
    RowWriter rows = writer();
    // The database row goes first; if that throws, FRows is unchanged.
    rows.remove(FRows.at(FCurrent).at(rows.keyIndex()));
    FState = State::Browse;
    FBuffer.clear();
    FAssigned.clear();
    FRows.removeAt(FCurrent);
    // Example: deleting index 2 of 3 rows moves the cursor to index 1; deleting the only row
    // leaves -1.
    if (FCurrent >= FRows.size())
        FCurrent = static_cast<int>(FRows.size()) - 1;
    FBof = FRows.isEmpty();
    FEof = FRows.isEmpty();
    notifyData();
    notifyCurrent();
}

void DbQuery::disableControls()
{
    ++FDisableCount;
}

void DbQuery::enableControls()
{
    // Calls without a matching disable are ignored; only the last enable of nested disables sends
    // the held signals.
    if (FDisableCount == 0 || --FDisableCount > 0)
        return;
    // The flag is cleared before emitting, so a notification raised by a slot is recorded anew.
    if (std::exchange(FPendingData, false))
        emit dataChanged();
    if (std::exchange(FPendingCurrent, false))
        emit currentChanged();
}

void DbQuery::notifyData()
{
    if (controlsDisabled())
        FPendingData = true;
    else
        emit dataChanged();
}

void DbQuery::notifyCurrent()
{
    if (controlsDisabled())
        FPendingCurrent = true;
    else
        emit currentChanged();
}
