#pragma once

#include <QObject>
#include <QString>

class AlertNotices;
class DbConnection;
class DeviceList;
class QAction;
class QMenu;
class QWidget;
class RefreshCycle;

// The window's actions that quieten the alerts of devices: acknowledge the current device (it
// does not answer) with a comment, and edit the maintenance windows of the current device or of
// its site. Each holds the periodic re-read back while its dialog is open and reads the list
// again after a change, so that the row shows it at once.
class QuietActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(QuietActions)

public:
    struct Context {
        DbConnection& connection;
        DeviceList& list;
        RefreshCycle& cycle;
    };

    // window: the parent of the dialogs and message boxes.
    QuietActions(const Context& context, QWidget* window);

    // Adds the items to the Record menu (Acknowledge1, Maintenance1, SiteMaintenance1) and the
    // list's pop-up menu (the same names ending in 2).
    void addTo(QMenu& record, QMenu& popup);

    void acknowledgeCurrent();
    void maintainDevice();
    void maintainSite();

private:
    // The Maintenance dialog of the current device, or of its site.
    void editWindows(bool ofSite);
    // Whether the inventory has the table; says what to do when it has not.
    bool tableThere(bool there, const QString& table, const QString& what);

    Context FContext;
    QWidget* FWindow;
};
