/*
 * Presents a DbQuery as a flat, read-only table model whose cells are read from the query on
 * demand through value() and text(). Each shown column maps through FFieldIndexes to a field of
 * the result. setQuery subscribes to the query's signals. Opening, closing, destruction, new
 * columns and a changed row count rebuild everything in reset(). Same-size data changes only
 * repaint the cells, and cursor moves repaint just two vertical header sections. Text handlers,
 * keyed by lower-case field name, turn stored values into display text.
 */
#include "framework/db/DbTableModel.h"

#include "platform/db/DbQuery.h"

namespace
{

// The row marker of the vertical header.
const QString CurrentRowMarker = QStringLiteral("\u25B6");

} // namespace

DbTableModel::DbTableModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

DbTableModel::~DbTableModel() = default;

void DbTableModel::setQuery(DbQuery* query)
{
    // Setting the same query again does nothing, so views are not reset for no reason.
    if (query == FQuery)
        return;
    // Drops every connection from the old query to this model, so its later signals no longer
    // reach it.
    if (FQuery)
        disconnect(FQuery, nullptr, this, nullptr);
    FQuery = query;
    if (FQuery) {
        connect(FQuery, &DbQuery::afterOpen, this, &DbTableModel::reset);
        connect(FQuery, &DbQuery::afterClose, this, &DbTableModel::reset);
        connect(FQuery, &DbQuery::dataChanged, this, &DbTableModel::rowsChanged);
        connect(FQuery, &DbQuery::currentChanged, this, &DbTableModel::cursorMoved);
        connect(FQuery, &QObject::destroyed, this, &DbTableModel::reset);
    }
    // Always resets, so a null query leaves an empty model with no rows.
    reset();
}

void DbTableModel::setColumns(const QList<Column>& columns)
{
    FColumns = columns;
    reset();
}

void DbTableModel::setFieldText(const QString& field, TextHandler handler)
{
    // Stored under the lower-case name because text() looks handlers up the same way, making the
    // match case-insensitive.
    if (handler)
        FTexts.insert(field.toLower(), std::move(handler));
    else
        FTexts.remove(field.toLower());
    // The guard is needed because index(FRows - 1, columnCount() - 1) needs at least one row and
    // one column. Only DisplayRole changes, since handlers affect only the text.
    if (FRows > 0 && !FFieldIndexes.isEmpty())
        emit dataChanged(index(0, 0), index(FRows - 1, columnCount() - 1), {Qt::DisplayRole});
}

void DbTableModel::clearFieldTexts()
{
    FTexts.clear();
    if (FRows > 0 && !FFieldIndexes.isEmpty())
        emit dataChanged(index(0, 0), index(FRows - 1, columnCount() - 1), {Qt::DisplayRole});
}

void DbTableModel::resolveFields()
{
    FFieldIndexes.clear();
    FTitles.clear();
    const bool open = FQuery && FQuery->isOpen();
    // Without explicit columns, a closed result has no columns at all.
    if (FColumns.isEmpty()) {
        for (int i = 0; open && i < FQuery->fieldCount(); ++i) {
            FFieldIndexes.append(i);
            FTitles.append(FQuery->fieldName(i));
        }
        return;
    }
    // With explicit columns there is one entry per column even when closed (index -1). Titles
    // therefore stay in the header, and {field "Name", title ""} is titled "Name".
    for (const Column& column : FColumns) {
        FFieldIndexes.append(open ? FQuery->fieldIndex(column.field) : -1);
        FTitles.append(column.title.isEmpty() ? column.field : column.title);
    }
}

// The result was opened or closed (or the query has gone): everything is new.
void DbTableModel::reset()
{
    beginResetModel();
    resolveFields();
    const bool open = FQuery && FQuery->isOpen();
    FRows = open ? FQuery->recordCount() : 0;
    // Set before endResetModel so that the header the view reads after the reset already shows the
    // marker.
    FCurrentRow = currentRow();
    endResetModel();
}

// A row was written, appended or deleted. The same number of rows only needs a repaint.
void DbTableModel::rowsChanged()
{
    const int rows = FQuery && FQuery->isOpen() ? FQuery->recordCount() : 0;
    // A changed count cannot be told to the view as inserted or removed rows without knowing
    // where, so the whole model is reset.
    if (rows != FRows) {
        reset();
        return;
    }
    if (FRows > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(FRows - 1, columnCount() - 1));
    // A write may also have moved the cursor.
    cursorMoved();
}

void DbTableModel::cursorMoved()
{
    const int previous = FCurrentRow;
    FCurrentRow = currentRow();
    if (previous == FCurrentRow)
        return;
    // The range checks skip -1 and rows beyond what the view was told.
    if (previous >= 0 && previous < FRows)
        emit headerDataChanged(Qt::Vertical, previous, previous);
    if (FCurrentRow >= 0 && FCurrentRow < FRows)
        emit headerDataChanged(Qt::Vertical, FCurrentRow, FCurrentRow);
}

int DbTableModel::currentRow() const
{
    // recNo is 1-based: record 1 is row 0.
    return FQuery && FQuery->isOpen() ? FQuery->recNo() - 1 : -1;
}

QString DbTableModel::fieldName(int column) const
{
    const int field = fieldIndex(column);
    return field >= 0 ? FQuery->fieldName(field) : QString();
}

int DbTableModel::fieldIndex(int column) const
{
    // Checking FQuery makes a query that is gone give -1, although FFieldIndexes still holds
    // entries until the reset.
    return column >= 0 && column < FFieldIndexes.size() && FQuery ? FFieldIndexes.at(column) : -1;
}

QVariant DbTableModel::value(int row, int column) const
{
    const int field = fieldIndex(column);
    // Rows at or beyond FRows are not read, even if the query already has more.
    if (field < 0 || row < 0 || row >= FRows)
        return {};
    return FQuery->rowValue(row, field);
}

QString DbTableModel::text(int row, int column) const
{
    const QVariant stored = value(row, column);
    if (!FTexts.isEmpty()) {
        const auto handler = FTexts.constFind(fieldName(column).toLower());
        if (handler != FTexts.constEnd())
            return (*handler)(stored);
    }
    // A null value shows as empty text rather than its toString().
    return stored.isNull() ? QString() : stored.toString();
}

int DbTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : FRows;
}

int DbTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(FFieldIndexes.size());
}

QVariant DbTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid())
        return {};
    switch (role) {
    case Qt::DisplayRole:
        return text(index.row(), index.column());
    case Qt::EditRole:
        // The edit role gives the raw stored value, without any text handler.
        return value(index.row(), index.column());
    default:
        return {};
    }
}

QVariant DbTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section >= 0 && section < FTitles.size() ? FTitles.at(section) : QVariant();
    return section == FCurrentRow ? CurrentRowMarker : QString();
}

Qt::ItemFlags DbTableModel::flags(const QModelIndex& index) const
{
    // There is no ItemIsEditable flag, which keeps views from editing cells.
    return index.isValid() ? Qt::ItemIsEnabled | Qt::ItemIsSelectable : Qt::NoItemFlags;
}
