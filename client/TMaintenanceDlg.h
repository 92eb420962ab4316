#pragma once

#include "inventory/MaintenanceWindow.h"

#include <QDialog>
#include <QList>
#include <QString>

#include <memory>
#include <optional>

class DbConnection;

namespace Ui
{
class TMaintenanceDlg;
}

// The maintenance windows of one device or of one site: the list of them with Remove, and a new
// one-off (from, to) or weekly (days, start and end in local time) window with Add. Each change
// is written at once; Close ends the dialog.
class TMaintenanceDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TMaintenanceDlg)
public:
    // device: the device's AutoInc, or 0 with site for the windows of a site; title: what they are of.
    TMaintenanceDlg(DbConnection& connection, qint64 device, const QString& site, const QString& title,
        QWidget* parent = nullptr);
    ~TMaintenanceDlg() override;

    // The new window as the controls give it; none (and why) when they give none.
    std::optional<MaintenanceWindow> newWindow(QString* why = nullptr) const;
    // A window was added or removed.
    bool changed() const { return FChanged; }

    void addButtonClick();
    void removeButtonClick();

private:
    void readWindows();
    void kindChanged();

    std::unique_ptr<Ui::TMaintenanceDlg> FUi;
    DbConnection& FConnection;
    qint64 FDevice;
    QString FSite;
    QList<MaintenanceWindow> FWindows;
    bool FChanged = false;
};
