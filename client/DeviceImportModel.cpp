/*
 * Presents a device import as one flat table: problem rows come first and device rows follow. A
 * row number below the problem count picks a problem, and the rest are offset by that count.
 * Refused rows are drawn in dark red, with the problem's full text as their tool tip. The model
 * only reads the import it was given through a pointer.
 */
#include "client/DeviceImportModel.h"

#include "inventory/DeviceImport.h"

#include <QBrush>
#include <QColor>

DeviceImportModel::DeviceImportModel(QObject* parent)
    : QAbstractTableModel(parent)
{
}

void DeviceImportModel::setImport(const DeviceImport* import)
{
    // The reset makes attached views drop the rows of the previous import before the pointer
    // changes.
    beginResetModel();
    FImport = import;
    endResetModel();
}

int DeviceImportModel::rowCount(const QModelIndex& parent) const
{
    if (parent.isValid() || !FImport)
        return 0;
    return static_cast<int>(FImport->problems().size() + FImport->rows().size());
}

int DeviceImportModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant DeviceImportModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    static const QStringList titles {QStringLiteral("Line"), QStringLiteral("Action"),
        QStringLiteral("IP Address"), QStringLiteral("Device name"), QStringLiteral("Role"),
        QStringLiteral("Problem")};
    return titles.value(section);
}

QVariant DeviceImportModel::data(const QModelIndex& index, int role) const
{
    if (!FImport || !index.isValid())
        return {};
    const int problems = static_cast<int>(FImport->problems().size());
    // With 2 problems, row 1 is a problem and row 2 is device 0.
    const bool refused = index.row() < problems;
    if (role == Qt::ForegroundRole && refused)
        return QBrush(QColor(192, 0, 0));
    // The grid cuts a long reason; its tool tip shows the whole of it.
    if (role == Qt::ToolTipRole && refused)
        return FImport->problems().at(index.row()).text();
    if (role != Qt::DisplayRole)
        return {};
    return refused ? problemData(index.row(), index.column())
                   : deviceData(index.row() - problems, index.column());
}

QVariant DeviceImportModel::problemData(int row, int column) const
{
    const DeviceImportProblem& problem = FImport->problems().at(row);
    switch (column) {
    case LineColumn:
        return problem.line;
    case ActionColumn:
        return QStringLiteral("Refused");
    case AddressColumn:
        return problem.address;
    case NameColumn:
        return problem.deviceName;
    case NoteColumn:
        // A problem tied to a column reads as the column name, a colon and the message; otherwise
        // it is the message alone.
        return problem.column.isEmpty() ? problem.message
                                        : problem.column + QStringLiteral(": ") + problem.message;
    default:
        return {};
    }
}

QVariant DeviceImportModel::deviceData(int row, int column) const
{
    const DeviceImportRow& device = FImport->rows().at(row);
    switch (column) {
    case LineColumn:
        return device.line;
    case ActionColumn:
        // A key of 0 marks a device not yet in the inventory, so it is added; any other key
        // updates that device.
        return device.key == 0 ? QStringLiteral("Add") : QStringLiteral("Update");
    case AddressColumn:
        return device.fields.address;
    case NameColumn:
        return device.fields.deviceName;
    case RoleColumn:
        return device.fields.role;
    default:
        return {};
    }
}
