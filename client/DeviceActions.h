#pragma once

#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class AlertNotices;
class DbConnection;
class DeviceList;
class IcmpClient;
struct IcmpReply;
class QWidget;
class RefreshCycle;
class TQorDbGrid;

// The actions of the main window's Record and Data menus on the device in the current row of the
// list: ping it once, start its service program, create, edit, delete or view a device, and the
// report. It owns the window's echo client, whose every answer it shows. New, Edit, Delete, View
// and the report hold the periodic re-read back while they run.
class DeviceActions final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceActions)

public:
    struct Context {
        DbConnection& connection;
        DeviceList& list;
        RefreshCycle& cycle;
        AlertNotices& notices;
        // The name written with a change (the logged-on user).
        std::function<QString()> userName;
    };

    // window: the parent of the dialogs and message boxes.
    DeviceActions(const Context& context, QWidget* window);
    ~DeviceActions() override;

    IcmpClient* pinger() const { return FPinger.get(); }

    // Pings the current device, a slow one with more time; the answer names it.
    void pingCurrent();
    // Shows an answer of the echo client: the list's device, else the address that was pinged.
    void showReply(const IcmpReply& reply);
    // Pings the current note's text when it is an address (the notes view's double-click).
    void pingNote(TQorDbGrid* notes);
    void runService();
    void newDevice();
    void editCurrent();
    void deleteCurrent();
    void viewCurrent();
    void report();

private:
    // The edit dialog on a new device (key 0) or on the device with this AutoInc.
    void openEditDialog(int key);

    Context FContext;
    QWidget* FWindow;
    std::unique_ptr<IcmpClient> FPinger;
    QString FPingedDevice; // "name (address)" while the list's device is pinged once
};
