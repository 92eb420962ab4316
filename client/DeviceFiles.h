#pragma once

#include <QObject>
#include <QString>

#include <functional>

class DbConnection;
class DeviceList;
class QWidget;
class RefreshCycle;

// The main window's devices in bulk: a CSV file of devices previewed and imported, and every
// device exported to one. Both hold the periodic re-read back while they run.
class DeviceFiles final : public QObject
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(DeviceFiles)

public:
    // userName: the name written with an import (the logged-on user); window: the parent of the
    // dialogs and message boxes.
    DeviceFiles(DbConnection& connection, DeviceList& list, RefreshCycle& cycle,
        std::function<QString()> userName, QWidget* window);

    void importDevices();
    // safeForSpreadsheets: for a file to open in a spreadsheet program (see ExportDevices).
    void exportDevices(bool safeForSpreadsheets);

private:
    DbConnection& FConnection;
    DeviceList& FList;
    RefreshCycle& FCycle;
    std::function<QString()> FUserName;
    QWidget* FWindow;
};
