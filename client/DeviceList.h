#pragma once

#include "client/AlertParents.h"
#include "client/ListColumns.h"
#include "client/QuietMarks.h"
#include "inventory/LastPingState.h"
#include "inventory/LatencyHistory.h"

#include <QObject>
#include <QPoint>
#include <QString>
#include <QStringList>
#include <QVariant>

class AlertNotices;
class DbConnection;
class DbQuery;
class IniStore;
class QTabBar;
class TQorDbGrid;

// The main window's device list: the roles on the tabs ("Alert" first), the list of the current
// tab in the chosen order, the remembered selection that a re-read keeps, the search, and how the
// colour rule shows in its cells. It drives the tab bar and the grid it is given; the window only
// wires them to it.
class DeviceList final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceList)

public:
    // How a cell of the list shows: the state of a LastPing cell (Normal in every other column),
    // and whether the cell has text (the ping cells of a device that is not monitored stay empty).
    struct CellLook {
        TLastPingState state = TLastPingState::Normal;
        bool textShown = true;
        // Beside the device's name: its acknowledgement, its maintenance window.
        QString mark;
        // Unreachable behind a parent that is down: a colour of its own, and text in place of
        // the cell's own ("behind Router"); empty: the cell's own text.
        bool unreachable = false;
        QString text;
    };

    // The grid's columns are set up here; notices are told of every periodic re-read.
    DeviceList(DbConnection& connection, QTabBar& tabs, TQorDbGrid& grid, AlertNotices& notices,
        QObject* parent = nullptr);

    DbQuery* query() const { return FGridData; }
    // The roles of the tabs, in order, a missing role as an empty text.
    QStringList roles() const;
    // The inventory keeps the latency history: the list shows the last round-trip time.
    bool hasHistory() const { return FRoundTrips != LatencyHistory::RoundTrips::None; }
    // AutoInc of the current row; 0 when there is none.
    int currentKey() const;

    // Column widths from and to the settings section.
    void readWidths(const IniStore& ini, const QString& section);
    void writeWidths(IniStore& ini, const QString& section) const;

    // After a logon: whether the inventory keeps history, the tabs and the list.
    void logon();
    // After a logoff: no list, no tabs.
    void clear();

    // Reloads the roles; the tabs are made again only when their number changed, on "Alert".
    void RebuildTabs();
    // The list of the current tab, in the chosen order, from its first row.
    void OpenList();
    // The list in the order of the column of this field; no such column (or one that is no sort
    // choice) keeps the order.
    void sortBy(const QString& field);
    void RememberSelection();
    void RestoreSelection();
    // Reads the tabs and the list again where the operator was, and tells the notices.
    void RefreshList();

    // Moves to the next row after the current one with the text in any of its stored fields,
    // without regard to case; fromStart: from the first row. False (and the row unchanged) when
    // none has it.
    bool find(const QString& text, bool fromStart);

    CellLook cellLook(int row, ListColumn column) const;
    // The device of a row of the list (AutoInc; 0 when there is none), and its site.
    qint64 rowKey(int row) const;
    QString rowSite(int row) const;
    // The acknowledgements and maintenance windows as read with the list.
    const QuietMarks& quietMarks() const { return FQuiet; }

private:
    void listOpened();

    DbConnection& FConnection;
    QTabBar& FTabs;
    TQorDbGrid& FGrid;
    AlertNotices& FNotices;
    DbQuery* FGridData;
    DbQuery* FTabData;
    // The devices of the "Alert" tab behind a parent that is down.
    AlertParents FParents;
    QString FOrderBy;
    LatencyHistory::RoundTrips FRoundTrips = LatencyHistory::RoundTrips::None;
    // The role of the tab that was current (an invalid value: the "Alert" tab), the device and
    // where the list was scrolled, when the selection was last remembered.
    QVariant FSavedTab;
    int FSavedId = 0;
    QPoint FSavedScroll;
    int FFoundRow = 0; // record number of the last match of the search; 0 after a new list
    QuietMarks FQuiet;
};
