#pragma once

#include <QAbstractTableModel>

class DeviceImport;

// The preview of a device import: first the problems of refused lines (the first ones, as the
// import keeps them; each problem's whole text is its tool tip), then each device the import adds
// or updates, in the file's order.
class DeviceImportModel final : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Column { LineColumn, ActionColumn, AddressColumn, NameColumn, RoleColumn, NoteColumn, ColumnCount };

    explicit DeviceImportModel(QObject* parent = nullptr);

    // Shows import (or nothing); it must stay until the next call.
    void setImport(const DeviceImport* import);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    QVariant problemData(int row, int column) const;
    QVariant deviceData(int row, int column) const;

    const DeviceImport* FImport = nullptr;
};
