#pragma once

#include <QDialog>

#include <functional>
#include <memory>

class DbConnection;
class DbQuery;
class LatencyChart;
class TQorDbGrid;

namespace Ui
{
class TViewDlg;
}

// Lists the notes of one device, read-only: type and content; below them, where the inventory
// keeps a latency history, the device's round-trip times and losses as a chart. Close, Enter and Esc end it
// with ModalResult::Ok. The caller sets the caption, the query's connection and statement (or calls
// openNotes) and what a double-click on the grid does.
class TViewDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TViewDlg)

public:
    explicit TViewDlg(QWidget* parent = nullptr);
    ~TViewDlg() override;

    DbQuery* ADOQuery1() const { return FQuery; }
    TQorDbGrid* DBGrid1() const;

    // Opens the notes of the device with this AutoInc on the connection.
    void openNotes(DbConnection* connection, int deviceKey);
    // Shows the chart of the device's latency history below the notes (the inventory must keep
    // one); the dialog grows to make room for it.
    void openLatency(DbConnection* connection, int deviceKey);
    LatencyChart* latency() const { return FLatency; }

    // A double-click on a row of the grid; the sender is the grid, whose data set stands on the row.
    std::function<void(TQorDbGrid* sender)> OnGridDblClick;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    std::unique_ptr<Ui::TViewDlg> FUi;
    DbQuery* FQuery;
    LatencyChart* FLatency;
};
