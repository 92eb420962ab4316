#pragma once

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>

namespace Ui
{
class TImportDlg;
}
class DbConnection;
class DeviceImport;
class DeviceImportModel;

// The preview of a device file before it goes into the inventory: what would be added, updated or
// refused (with the line, the column and why), checked as the edit dialog checks. Import writes
// the whole file in one transaction, with a progress window for a long one; a file with refused
// lines cannot be imported until it is corrected.
class TImportDlg final : public QDialog
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(TImportDlg)

public:
    // Reads and checks file against the connection's inventory; user names the stamps.
    TImportDlg(DbConnection& connection, const QString& file, std::function<QString()> user,
        QWidget* parent = nullptr);
    ~TImportDlg() override;

    Ui::TImportDlg& controls() const { return *FUi; }
    // Reads the file again and checks it, with or without updating devices already there.
    void check();
    // Writes the file; the dialog ends accepted when it is in, stays open after a failure.
    void importButtonClick();

private:
    void showSummary();

    std::unique_ptr<Ui::TImportDlg> FUi;
    DbConnection& FConnection;
    QString FFile;
    std::function<QString()> FUser;
    std::unique_ptr<DeviceImport> FImport;
    DeviceImportModel* FModel;
};
