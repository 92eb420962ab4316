/*
 * Shows a DbQuery as a read-only, single-row table through a DbTableModel and keeps the view's
 * current row and the query's record in step in both directions. The query's currentChanged drives
 * followCursor, and the view's currentChanged sets the query's recNo. FSyncing is raised while the
 * grid changes its own current index or restores widths, so neither change echoes back. Column
 * widths are kept in FWidths, fed by setColumns and by the user's drags, and reapplied after each
 * model reset. A friend delegate draws the cells, and paintEvent adds the empty text over a grid
 * without rows.
 */
#include "framework/db/TQorDbGrid.h"

#include "platform/db/DbQuery.h"
#include "framework/db/DbTableModel.h"

#include <QHeaderView>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>

namespace
{

// Each CR LF pair is replaced before lone CR or LF, so "a\r\nb" gives "a b" and not two spaces.
QString onOneLine(QString text)
{
    text.replace(QLatin1String("\r\n"), QLatin1String(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\r'), QLatin1Char(' '));
    return text;
}

} // namespace

// Draws the data cells: the grid's own drawing (unless switched off), then the form's
// OnDrawColumnCell, then, with ShowMemoText, text fields with their line breaks.
class TQorDbGridDelegate final : public QStyledItemDelegate
{
public:
    explicit TQorDbGridDelegate(TQorDbGrid* grid)
        : QStyledItemDelegate(grid)
        , FGrid(grid)
    {
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selected = option.state.testFlag(QStyle::State_Selected);
        // Selected cells take the highlight colours. The colour group is Active or Inactive
        // according to the cell's active state.
        const QPalette::ColorGroup group
            = option.state.testFlag(QStyle::State_Active) ? QPalette::Active : QPalette::Inactive;
        const QColor background
            = option.palette.color(group, selected ? QPalette::Highlight : QPalette::Base);
        const QColor foreground
            = option.palette.color(group, selected ? QPalette::HighlightedText : QPalette::Text);
        // With DefaultDrawing off only the background is filled, and the form's handler must draw
        // the rest.
        if (FGrid->DefaultDrawing)
            QStyledItemDelegate::paint(painter, option, index);
        else
            painter->fillRect(option.rect, background);

        // The painter goes to the handler with brush as background and pen as text; save and
        // restore keep the handler's changes from reaching the next cell.
        painter->save();
        painter->setBrush(background);
        painter->setPen(foreground);
        painter->setFont(option.font);
        const QString field = FGrid->FModel->fieldName(index.column());
        if (FGrid->OnDrawColumnCell) {
            TQorDbGrid::TGridDrawState state;
            state.selected = selected;
            state.focused = option.state.testFlag(QStyle::State_HasFocus);
            FGrid->OnDrawColumnCell(FGrid, *painter, option.rect, index.column(), field, state);
        }
        // Runs after the handler and first fills the cell with the painter's current brush, so for
        // text fields it covers what the handler drew there.
        if (FGrid->FShowMemoText && isTextField(index.column()))
            drawMemo(*painter, option.rect, index);
        painter->restore();
    }

    QString displayText(const QVariant& value, const QLocale& locale) const override
    {
        // Values that are not strings keep the default formatting.
        if (value.metaType().id() != QMetaType::QString)
            return QStyledItemDelegate::displayText(value, locale);
        return FGrid->FShowMemoText ? value.toString() : onOneLine(value.toString());
    }

private:
    bool isTextField(int column) const
    {
        const int field = FGrid->FModel->fieldIndex(column);
        // A negative field index means the column has no field behind it, and such a column never
        // counts as text.
        return field >= 0 && FGrid->dataSet()->fieldType(field) == QMetaType::QString;
    }

    // Background in the painter's brush, then the text from the top left, broken only at its own
    // line breaks, "&" as an ordinary character, clipped to the cell.
    void drawMemo(QPainter& painter, const QRect& rect, const QModelIndex& index) const
    {
        painter.fillRect(rect, painter.brush());
        const QString text = FGrid->FModel->text(index.row(), index.column());
        if (text.isEmpty())
            return;
        // Clipped so that lines beyond the row's height do not spill into the rows below.
        painter.setClipRect(rect);
        painter.drawText(rect.adjusted(1, 1, -1, -1), Qt::AlignLeft | Qt::AlignTop, text);
    }

    TQorDbGrid* FGrid;
};

TQorDbGrid::TQorDbGrid(QWidget* parent)
    : QTableView(parent)
    , FModel(new DbTableModel(this))
{
    setModel(FModel);
    setItemDelegate(new TQorDbGridDelegate(this));
    // Read-only view: no editing, whole rows selected, one row at a time.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setWordWrap(false);
    // Fixed row heights: the view places 10,000 rows without measuring any of them.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Rows are the font height plus 6 pixels, for example 16 + 6 = 22; the minimum is the font
    // height plus 2.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    verticalHeader()->setMinimumSectionSize(fontMetrics().height() + 2);
    verticalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setFixedWidth(fontMetrics().height() + 6);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setStretchLastSection(true);
    // After each reset the saved widths are applied again and the current row is taken from the
    // query's cursor.
    connect(FModel, &QAbstractItemModel::modelReset, this, [this] {
        restoreWidths();
        followCursor();
    });
    connect(horizontalHeader(), &QHeaderView::sectionResized, this, &TQorDbGrid::ColumnResized);
}

TQorDbGrid::~TQorDbGrid() = default;

void TQorDbGrid::setDataSet(DbQuery* query)
{
    // Only the connections from the old query to this grid are dropped; its other receivers keep
    // theirs.
    if (dataSet())
        disconnect(dataSet(), nullptr, this, nullptr);
    FModel->setQuery(query);
    if (query)
        connect(query, &DbQuery::currentChanged, this, &TQorDbGrid::followCursor);
}

DbQuery* TQorDbGrid::dataSet() const
{
    return FModel->query();
}

void TQorDbGrid::setColumns(const QList<TColumn>& columns)
{
    QList<DbTableModel::Column> shown;
    // The new list replaces all saved widths, index for index.
    FWidths.clear();
    for (const TColumn& column : columns) {
        shown.append({column.field, column.title});
        FWidths.append(column.width);
    }
    FModel->setColumns(shown);
}

void TQorDbGrid::setShowMemoText(bool value)
{
    if (value == FShowMemoText)
        return;
    FShowMemoText = value;
    viewport()->update();
}

void TQorDbGrid::restoreWidths()
{
    // Raised so that the resizes made here are not recorded by ColumnResized.
    FSyncing = true;
    // The stretched last column takes what the others leave; a width of its own would fight that.
    const int kept = FModel->columnCount() - (horizontalHeader()->stretchLastSection() ? 1 : 0);
    for (int i = 0; i < FWidths.size() && i < kept; ++i) {
        if (FWidths.at(i) > 0)
            setColumnWidth(i, FWidths.at(i));
    }
    FSyncing = false;
}

void TQorDbGrid::ColumnResized(int column, int, int newSize)
{
    // Resizes made by restoreWidths are skipped. A drag on a column past the list grows it with
    // zeros: dragging column 5 with 3 widths stored gives w0, w1, w2, 0, 0, the new size.
    if (FSyncing || column < 0)
        return;
    if (column >= FWidths.size())
        FWidths.resize(column + 1, 0);
    FWidths[column] = newSize;
}

// The query's cursor moved (or the query was opened): the grid's current row follows.
void TQorDbGrid::followCursor()
{
    const int row = FModel->currentRow();
    // With no current record (row -1), or a record beyond the rows the model reports, the view is
    // left as it is.
    if (row < 0 || row >= FModel->rowCount())
        return;
    // The current column is kept, or column 0 when there is none.
    const int column = currentIndex().isValid() ? currentIndex().column() : 0;
    const QModelIndex target = FModel->index(row, qMax(0, column));
    if (!target.isValid() || target == currentIndex())
        return;
    // Raised so that currentChanged does not write the same record back to the query.
    FSyncing = true;
    setCurrentIndex(target);
    FSyncing = false;
    scrollTo(target);
}

// The user moved the grid's current row (click, keys): the query's cursor follows.
void TQorDbGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    DbQuery* query = dataSet();
    if (FSyncing || !current.isValid() || !query || !query->isOpen())
        return;
    // Records count from 1 and rows from 0, so row 0 is record 1. The record is set only when it
    // differs.
    if (query->recNo() != current.row() + 1)
        query->setRecNo(current.row() + 1);
}

QPoint TQorDbGrid::scrollPosition() const
{
    return {horizontalScrollBar()->value(), verticalScrollBar()->value()};
}

void TQorDbGrid::setScrollPosition(const QPoint& position)
{
    // A re-opened query leaves the scroll ranges to be laid out later; they are needed now.
    executeDelayedItemsLayout();
    horizontalScrollBar()->setValue(position.x());
    verticalScrollBar()->setValue(position.y());
}

void TQorDbGrid::setEmptyText(const QString& text)
{
    if (text == FEmptyText)
        return;
    FEmptyText = text;
    viewport()->update();
}

void TQorDbGrid::paintEvent(QPaintEvent* event)
{
    QTableView::paintEvent(event);
    // Drawn only when there is text and no rows: wrapped, 12 pixels in from the edges, in the
    // placeholder colour.
    if (FEmptyText.isEmpty() || FModel->rowCount() > 0)
        return;
    QPainter painter(viewport());
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect().adjusted(12, 12, -12, -12),
        Qt::AlignHCenter | Qt::AlignTop | Qt::TextWordWrap, FEmptyText);
}
