#include "inventory/DeviceExport.h"

#include "text/CsvWriter.h"
#include "inventory/DayCount.h"
#include "inventory/DeviceRules.h"
#include "platform/db/DbConnection.h"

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

} // namespace

QByteArray ExportDevices(DbConnection& connection, bool safeForSpreadsheets)
{
    const QStringList& columns = DeviceRules::columns();
    const QStringList& pingColumns = DeviceRules::pingColumns();
    QString text = CsvWriter::record(columns + pingColumns);
    DbRows devices = connection.run(QStringLiteral("select %1 from AssetList order by AutoInc")
                                        .arg((columns + pingColumns).join(QStringLiteral(", "))));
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
