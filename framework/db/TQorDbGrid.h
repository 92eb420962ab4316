#pragma once

#include <QList>
#include <QPoint>
#include <QRect>
#include <QString>
#include <QTableView>

#include <functional>

class DbQuery;
class DbTableModel;
class QPainter;

// The read-only data grid of the client: a table view of a DbQuery through a DbTableModel that
// reads only the rows on screen. The grid's current row and the query's cursor follow each other;
// the mouse wheel scrolls the rows and leaves the cursor where it is, as in every list of the
// desktop. Cells can be drawn by the form (OnDrawColumnCell), after or instead of the grid's own
// drawing. The last column takes the width the others leave.
class TQorDbGrid : public QTableView
{
    Q_OBJECT
    Q_PROPERTY(bool ShowMemoText READ ShowMemoText WRITE setShowMemoText)

public:
    struct TColumn {
        QString field;
        QString title; // empty: the field's name
        int width = 0; // 0: the grid's default
    };
    struct TGridDrawState {
        bool selected = false; // the cell is in the selected row
        bool focused = false; // the cell is the current cell and the grid has the focus
    };
    // rect: the cell; dataCol: its column; field: the column's field name. The painter carries the
    // cell's colours (brush = background, pen = text; the highlight colours in the selected row).
    using TDrawColumnCellEvent = std::function<void(TQorDbGrid* sender, QPainter& canvas, const QRect& rect,
        int dataCol, const QString& field, TGridDrawState state)>;

    explicit TQorDbGrid(QWidget* parent = nullptr);
    ~TQorDbGrid() override;

    // The query shown (the data set of the grid's data source); none shows nothing.
    void setDataSet(DbQuery* query);
    DbQuery* dataSet() const;
    DbTableModel* tableModel() const { return FModel; }

    // Fixed columns; none: every field of the result. Widths the user drags survive re-reads.
    void setColumns(const QList<TColumn>& columns);

    // Text cells drawn with their line breaks, clipped to the cell (otherwise on one line).
    bool ShowMemoText() const { return FShowMemoText; }
    void setShowMemoText(bool value);

    // Off: the grid draws nothing in the data cells but their background; OnDrawColumnCell does.
    bool DefaultDrawing = true;

    TDrawColumnCellEvent OnDrawColumnCell;

    // Where the rows are scrolled to (horizontal, vertical), to be put back after the query was
    // read again: a re-read of the same list leaves the operator's view where it was.
    QPoint scrollPosition() const;
    void setScrollPosition(const QPoint& position);

    // Shown in the empty grid in place of rows (what to do to get some); empty: nothing.
    QString emptyText() const { return FEmptyText; }
    void setEmptyText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    friend class TQorDbGridDelegate;
    void followCursor();
    void restoreWidths();
    void ColumnResized(int column, int oldSize, int newSize);

    DbTableModel* FModel = nullptr;
    bool FShowMemoText = false;
    bool FSyncing = false;
    QString FEmptyText;
    QList<int> FWidths; // per column; 0 = default
};
