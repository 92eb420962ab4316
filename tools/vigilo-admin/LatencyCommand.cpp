// vigilo-admin latency: the latency history of one device as CSV.
#include "common/Clock.h"
#include "common/Inventory.h"
#include "common/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminTool.h"

namespace
{

const QString LatencyHelp
    = QStringLiteral(
          "Usage: vigilo-admin latency [CONNECTION | --ini FILE] ADDRESS [--hours H]\n"
          "\n"
          "Prints the latency history of the device with the IP address or host name ADDRESS as CSV,\n"
          "one line per hour the server pinged it, oldest first, for the last H hours (default 24,\n"
          "the current hour included):\n"
          "  hour,sent,answered,min_ms,avg_ms,max_ms\n"
          "hour is the start of the hour in local time (ISO 8601); sent and answered count the echo\n"
          "requests; the times are round-trip times in milliseconds, empty for an hour without\n"
          "answers. Devices that share the address are added up.\n"
          "\n"
          "Example:\n"
          "  vigilo-admin latency /srv/vigilo/inventory.db 192.168.1.20 --hours 168 > week.csv\n"
          "\n")
    + AdminTool::ConnectionHelp()
    + QStringLiteral(
        "\n"
        "Exit status: 0 printed, 1 unknown address, no history or a database failure, 2 wrong usage.\n");

constexpr int DefaultHours = 24;

QString Milliseconds(const QVariant& value)
{
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 3);
}

bool KnownAddress(DbConnection& connection, const QString& address)
{
    DbRows rows
        = connection.run(QStringLiteral("select count(*) from AssetList where IPAddress = ?"), {address});
    return rows.next() && rows.value(0).toLongLong() > 0;
}

void PrintHours(AdminTool& tool, DbConnection& connection, const QString& address, int hours)
{
    const qint64 from = LatencyHistory::hourOf(Clock::now()) - hours + 1;
    const SqlStatement statement = LatencyHistory::selectHoursOfAddress(address, from);
    DbRows rows = connection.run(statement.text, statement.values);
    tool.out() << "hour,sent,answered,min_ms,avg_ms,max_ms\n";
    while (rows.next()) {
        const qint64 answered = rows.value(2).toLongLong();
        const QString average
            = answered > 0 ? QString::number(rows.value(4).toDouble() / double(answered), 'f', 3) : QString();
        tool.out() << LatencyHistory::hourStart(rows.value(0).toLongLong()).toString(Qt::ISODate) << ','
                   << rows.value(1).toLongLong() << ',' << answered << ',' << Milliseconds(rows.value(3))
                   << ',' << average << ',' << Milliseconds(rows.value(5)) << '\n';
    }
}

int Latency(AdminTool& tool, const QStringList& arguments)
{
    if (tool.helpShown(arguments, LatencyHelp))
        return 0;
    QStringList positional = arguments;
    int hours = DefaultHours;
    const qsizetype option = positional.indexOf(QStringLiteral("--hours"));
    if (option >= 0) {
        bool number = false;
        hours = option + 1 < positional.size() ? positional[option + 1].toInt(&number) : 0;
        if (!number || hours < 1)
            return tool.usage(
                QStringLiteral("--hours takes a whole number of hours, 1 or more"), LatencyHelp);
        positional.remove(option, 2);
    }
    if (positional.size() != 1 && positional.size() != 2)
        return tool.usage(
            QStringLiteral("latency takes an ADDRESS, after a CONNECTION or none"), LatencyHelp);
    DbConnection connection;
    if (const int status = tool.configure(connection, positional, 1, LatencyHelp))
        return status;
    const QString address = positional[0].trimmed();
    try {
        connection.openReadOnly();
        if (!Inventory::exists(connection))
            return tool.fail(
                connection.describe() + QStringLiteral(" holds no inventory (tables AssetList and AddInfo)"));
        const QString unusable = LatencyHistory::unusableReason(connection);
        if (!unusable.isEmpty())
            return tool.fail(unusable);
        if (!KnownAddress(connection, address))
            return tool.fail(
                QStringLiteral("no device has the address \"%1\" in %2").arg(address, connection.describe()));
        PrintHours(tool, connection, address, hours);
        return 0;
    } catch (const DbError& e) {
        return tool.fail(e.message());
    }
}

} // namespace

AdminCommand LatencyCommand()
{
    return {QStringLiteral("latency"),
        QStringLiteral("latency [CONNECTION] ADDRESS [--hours H]\n"
                       "                  print a device's hourly round-trip times and losses as CSV"),
        LatencyHelp, Latency};
}
