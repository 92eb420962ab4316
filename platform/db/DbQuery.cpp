#include "platform/db/DbQuery.h"

#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/RowWriter.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>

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
    case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

// Exact match as Locate does it: numbers by value whatever their width, anything else by text.
bool sameValue(const QVariant& stored, const QVariant& wanted)
{
    if (stored.isNull() || wanted.isNull())
        return stored.isNull() && wanted.isNull();
    if (isNumber(stored) && isNumber(wanted))
        return stored.toDouble() == wanted.toDouble();
    return stored.toString() == wanted.toString();
}

} // namespace

DbQuery::DbQuery(DbConnection* connection, QObject* parent)
    : QObject(parent)
{
    setConnection(connection);
}

DbQuery::~DbQuery() = default;

DbConnection* DbQuery::connection() const
{
    return m_connection.data();
}

void DbQuery::setConnection(DbConnection* connection)
{
    if (connection == m_connection)
        return;
    close();
    if (m_connection)
        disconnect(m_connection, nullptr, this, nullptr);
    m_connection = connection;
    // Closing a connection closes the result sets on it, as a new logon expects.
    if (m_connection)
        connect(m_connection, &DbConnection::closed, this, &DbQuery::close);
}

void DbQuery::setSql(const QString& text, const QVariantList& values)
{
    setStatement({text, values, {}});
}

void DbQuery::setStatement(const SqlStatement& statement)
{
    close();
    m_sql = statement.text;
    m_values = statement.values;
    m_target = statement.target;
}

QString DbQuery::where() const
{
    return m_connection ? m_connection->describe() : QStringLiteral("no connection");
}

void DbQuery::open()
{
    close();
    if (!m_connection)
        throw DbError(QStringLiteral("The query has no connection: %1").arg(m_sql));
    QSqlQuery query = m_connection->run(m_sql, m_values, true);
    if (!query.isSelect())
        throw DbError(QStringLiteral("The statement returned no rows to read on %1: %2").arg(where(), m_sql));
    QSqlRecord record = query.record();
    QList<QVariantList> rows;
    const int columns = static_cast<int>(record.count());
    while (query.next()) {
        QVariantList row;
        row.reserve(columns);
        for (int i = 0; i < columns; ++i)
            row.append(query.value(i));
        rows.append(row);
    }
    if (query.lastError().isValid())
        throw DbError(QStringLiteral("Reading the result failed on %1: %2\nStatement: %3")
                          .arg(where(), query.lastError().text(), m_sql));
    m_record = record;
    m_rows = rows;
    m_open = true;
    m_current = m_rows.isEmpty() ? -1 : 0;
    m_bof = true;
    m_eof = m_rows.isEmpty();
    emit afterOpen();
    notifyData();
    notifyCurrent();
}

void DbQuery::close()
{
    if (!m_open)
        return;
    m_open = false;
    m_rows.clear();
    m_record = QSqlRecord();
    m_current = -1;
    m_bof = m_eof = true;
    m_state = State::Browse;
    m_buffer.clear();
    m_assigned.clear();
    emit afterClose();
}

int DbQuery::execSql()
{
    close();
    if (!m_connection)
        throw DbError(QStringLiteral("The query has no connection: %1").arg(m_sql));
    return m_connection->execute(m_sql, m_values);
}

void DbQuery::requireOpen() const
{
    if (!m_open)
        throw DbError(QStringLiteral("The result set is closed: %1").arg(m_sql));
}

void DbQuery::requireRow() const
{
    requireOpen();
    if (m_current < 0)
        throw DbError(QStringLiteral("The result set has no current row: %1").arg(m_sql));
}

void DbQuery::moveTo(int index, bool bof, bool eof)
{
    // Leaving a row that is being written writes it first.
    if (m_state != State::Browse)
        post();
    const bool moved = index != m_current;
    m_current = index;
    m_bof = bof;
    m_eof = eof;
    if (moved)
        notifyCurrent();
}

void DbQuery::first()
{
    requireOpen();
    moveTo(m_rows.isEmpty() ? -1 : 0, true, m_rows.isEmpty());
}

void DbQuery::last()
{
    requireOpen();
    moveTo(static_cast<int>(m_rows.size()) - 1, m_rows.isEmpty(), true);
}

void DbQuery::next()
{
    requireOpen();
    if (m_current + 1 < m_rows.size())
        moveTo(m_current + 1, false, false);
    else
        moveTo(m_current, m_rows.isEmpty(), true);
}

void DbQuery::prior()
{
    requireOpen();
    if (m_current > 0)
        moveTo(m_current - 1, false, false);
    else
        moveTo(m_current, true, m_rows.isEmpty());
}

int DbQuery::recNo() const
{
    return m_open && m_state != State::Insert ? m_current + 1 : 0;
}

void DbQuery::setRecNo(int recNo)
{
    requireOpen();
    if (recNo >= 1 && recNo <= m_rows.size())
        moveTo(recNo - 1, false, false);
}

bool DbQuery::locate(const QString& field, const QVariant& value)
{
    requireOpen();
    const int column = requireField(field);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (sameValue(m_rows.at(i).at(column), value)) {
            moveTo(i, false, false);
            return true;
        }
    }
    return false;
}

QString DbQuery::fieldName(int index) const
{
    return m_record.fieldName(index);
}

int DbQuery::fieldIndex(const QString& name) const
{
    for (int i = 0; i < m_record.count(); ++i) {
        if (m_record.fieldName(i).compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

int DbQuery::requireField(const QString& name) const
{
    requireOpen();
    const int index = fieldIndex(name);
    if (index < 0)
        throw DbError(QStringLiteral("The result has no field \"%1\": %2").arg(name, m_sql));
    return index;
}

QMetaType::Type DbQuery::fieldType(const QString& name) const
{
    return fieldType(requireField(name));
}

QMetaType::Type DbQuery::fieldType(int index) const
{
    if (index < 0 || index >= m_record.count())
        return QMetaType::UnknownType;
    return static_cast<QMetaType::Type>(m_record.field(index).metaType().id());
}

const QVariantList* DbQuery::currentValues() const
{
    if (m_state != State::Browse)
        return &m_buffer;
    if (m_current < 0 || m_current >= m_rows.size())
        return nullptr;
    return &m_rows.at(m_current);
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
    if (!m_open || row < 0 || row >= m_rows.size())
        return {};
    const QVariantList& values = m_state == State::Edit && row == m_current ? m_buffer : m_rows.at(row);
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
    if (m_target.isEmpty())
        throw DbError(QStringLiteral("The result is read-only: the statement names no table to write to: %1")
                          .arg(m_sql));
    if (!m_connection)
        throw DbError(QStringLiteral("The query has no connection: %1").arg(m_sql));
    RowWriter writer(*m_connection, m_target, m_record);
    if (writer.keyIndex() < 0)
        throw DbError(
            QStringLiteral("Rows of %1 can only be written through a result that holds its key %2: %3")
                .arg(m_target.table, m_target.keyColumn, m_sql));
    return writer;
}

QList<int> DbQuery::assignedColumns() const
{
    QList<int> columns = m_assigned.values();
    std::sort(columns.begin(), columns.end());
    return columns;
}

void DbQuery::edit()
{
    if (m_state != State::Browse)
        return;
    requireRow();
    writer();
    m_buffer = m_rows.at(m_current);
    m_assigned.clear();
    m_state = State::Edit;
}

void DbQuery::append()
{
    requireOpen();
    if (m_state == State::Insert)
        return;
    if (m_state == State::Edit)
        post();
    writer();
    m_buffer = QVariantList();
    for (int i = 0; i < m_record.count(); ++i)
        m_buffer.append(QVariant(m_record.field(i).metaType()));
    m_assigned.clear();
    m_currentBeforeInsert = m_current;
    m_state = State::Insert;
    notifyCurrent();
}

void DbQuery::setValue(const QString& name, const QVariant& value)
{
    const int index = requireField(name);
    if (m_state == State::Browse)
        throw DbError(QStringLiteral("The row is not in edit or append mode: %1").arg(m_sql));
    if (m_record.fieldName(index).compare(m_target.keyColumn, Qt::CaseInsensitive) == 0)
        throw DbError(
            QStringLiteral("%1 is assigned by the database and cannot be set").arg(m_target.keyColumn));
    m_buffer[index] = value;
    m_assigned.insert(index);
}

void DbQuery::post()
{
    if (m_state == State::Browse)
        return;
    RowWriter rows = writer();
    if (m_state == State::Edit) {
        m_rows[m_current]
            = rows.update(m_rows.at(m_current).at(rows.keyIndex()), m_buffer, assignedColumns());
    } else {
        m_rows.append(rows.insert(m_buffer, assignedColumns()));
        m_current = static_cast<int>(m_rows.size()) - 1;
        m_bof = m_eof = false;
    }
    m_state = State::Browse;
    m_assigned.clear();
    m_buffer.clear();
    notifyData();
}

void DbQuery::cancel()
{
    if (m_state == State::Browse)
        return;
    const bool wasInsert = m_state == State::Insert;
    m_state = State::Browse;
    m_buffer.clear();
    m_assigned.clear();
    if (wasInsert) {
        m_current = m_currentBeforeInsert;
        notifyCurrent();
    }
    notifyData();
}

void DbQuery::deleteRow()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    requireRow();
    RowWriter rows = writer();
    rows.remove(m_rows.at(m_current).at(rows.keyIndex()));
    m_state = State::Browse;
    m_buffer.clear();
    m_assigned.clear();
    m_rows.removeAt(m_current);
    if (m_current >= m_rows.size())
        m_current = static_cast<int>(m_rows.size()) - 1;
    m_bof = m_rows.isEmpty();
    m_eof = m_rows.isEmpty();
    notifyData();
    notifyCurrent();
}

void DbQuery::disableControls()
{
    ++m_disableCount;
}

void DbQuery::enableControls()
{
    if (m_disableCount == 0 || --m_disableCount > 0)
        return;
    if (std::exchange(m_pendingData, false))
        emit dataChanged();
    if (std::exchange(m_pendingCurrent, false))
        emit currentChanged();
}

void DbQuery::notifyData()
{
    if (controlsDisabled())
        m_pendingData = true;
    else
        emit dataChanged();
}

void DbQuery::notifyCurrent()
{
    if (controlsDisabled())
        m_pendingCurrent = true;
    else
        emit currentChanged();
}
