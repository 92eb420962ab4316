#include "inventory/DeviceExport.h"

#include "inventory/DayCount.h"
#include "inventory/DeviceParents.h"
#include "inventory/DeviceRules.h"
#include "inventory/ImportParents.h"
#include "platform/db/DbConnection.h"
#include "text/CsvWriter.h"

namespace
{

QString timeText(const QVariant& dayCount)
{
    if (dayCount.isNull())
        return {};
    return fromDayCount(dayCount.toDouble()).toString(Qt::ISODate);
}

// A spreadsheet program takes a cell that begins so for a formula, even in a CSV file.
QString disarmed(const QString& text)
{
    static const QString formulaStarts = QStringLiteral("=+-@\t\r");
    if (!text.isEmpty() && formulaStarts.contains(text.front()))
        return u'\'' + text;
    return text;
}

QString valueText(const QString& column, const QVariant& value)
{
    if (value.isNull())
        return {};
    // Any flag of 1 or more is on; the file says 0 or 1, as an import takes it.
    if (column == QLatin1String("AcceptSlow"))
        return value.toInt() > 0 ? QStringLiteral("1") : QStringLiteral("0");
    return value.toString();
}

// Whether a device names a parent that is in the inventory.
bool hasParents(DbConnection& connection)
{
    if (!DeviceParents::exists(connection))
        return false;
    DbRows rows = connection.run(QStringLiteral("select count(*) from DeviceParents join AssetList on "
                                                "AssetList.IPAddress = DeviceParents.ParentAddress"));
    return rows.next() && rows.value(0).toLongLong() > 0;
}

} // namespace

QByteArray ExportDevices(DbConnection& connection, bool safeForSpreadsheets)
{
    // The parents go out as a column after the device's own ones where any device has one, so that
    // the file of an inventory without parents stays as it was.
    const bool parents = hasParents(connection);
    const QStringList columns = parents
        // A parent no device has the address of any more is none: the file must import again.
        ? DeviceRules::columns()
            + QStringList {QStringLiteral("(select min(Parents.IPAddress) from AssetList Parents where "
                                          "Parents.IPAddress = DeviceParents.ParentAddress)")}
        : DeviceRules::columns();
    const QStringList& pingColumns = DeviceRules::pingColumns();
    QStringList header = DeviceRules::columns();
    if (parents)
        header << ImportParents::Column;
    QString text = CsvWriter::record(header + pingColumns);
    DbRows devices = connection.run(
        QStringLiteral("select %1 from AssetList%2 order by AutoInc")
            .arg((columns + pingColumns).join(QStringLiteral(", ")),
                parents
                    ? QStringLiteral(" left join DeviceParents on DeviceParents.DeviceID = AssetList.AutoInc")
                    : QString()));
    QStringList fields;
    while (devices.next()) {
        fields.clear();
        for (int at = 0; at < columns.size(); ++at) {
            const QString value = valueText(columns.at(at), devices.value(at));
            fields.append(safeForSpreadsheets ? disarmed(value) : value);
        }
        for (int at = 0; at < pingColumns.size(); ++at)
            fields.append(timeText(devices.value(static_cast<int>(columns.size()) + at)));
        text += CsvWriter::record(fields);
    }
    return text.toUtf8();
}
