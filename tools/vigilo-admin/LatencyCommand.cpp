// vigilo-admin latency: the latency history of one device as CSV.
#include "platform/machine/Clock.h"
#include "inventory/Inventory.h"
#include "inventory/LatencyHistory.h"
#include "platform/db/DbConnection.h"
#include "platform/icmp/HostAddress.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminFailure.h"

namespace
{

const QString HoursOption = QStringLiteral("hours");
constexpr int DefaultHours = 24;

// The hours asked for, or 0 when the value is no whole number of 1 or more.
int Hours(const QCommandLineParser& parser)
{
    if (!parser.isSet(HoursOption))
        return DefaultHours;
    bool number = false;
    const int hours = parser.value(HoursOption).toInt(&number);
    return number && hours >= 1 ? hours : 0;
}

QString CheckHours(const AdminCall& call)
{
    return Hours(call.parser) > 0 ? QString()
                                  : QStringLiteral("--hours takes a whole number of hours, 1 or more");
}

QString Milliseconds(const QVariant& value)
{
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 3);
}

bool KnownAddress(DbConnection& connection, const QString& address)
{
    const SqlStatement count = Inventory::countDevicesAt(address);
    DbRows rows = connection.run(count.text, count.values);
    return rows.next() && rows.value(0).toLongLong() > 0;
}

void PrintHours(QTextStream& out, DbConnection& connection, const QString& address, int hours)
{
    const qint64 from = LatencyHistory::hourOf(Clock::now()) - hours + 1;
    const SqlStatement statement = LatencyHistory::selectHoursOfAddress(address, from);
    DbRows rows = connection.run(statement.text, statement.values);
    out << "hour,sent,answered,min_ms,avg_ms,max_ms\n";
    while (rows.next()) {
        const qint64 answered = rows.value(2).toLongLong();
        const QString average
            = answered > 0 ? QString::number(rows.value(4).toDouble() / double(answered), 'f', 3) : QString();
        out << LatencyHistory::hourStart(rows.value(0).toLongLong()).toString(Qt::ISODate) << ','
            << rows.value(1).toLongLong() << ',' << answered << ',' << Milliseconds(rows.value(3)) << ','
            << average << ',' << Milliseconds(rows.value(5)) << '\n';
    }
}

int Latency(AdminCall& call)
{
    // As stored: an IPv6 address in its short lower-case form, whatever the spelling given.
    const QString address = HostAddress::Parse(call.arguments[0]).text();
    const QString unusable = LatencyHistory::unusableReason(call.connection);
    if (!unusable.isEmpty())
        throw AdminFailure(unusable);
    if (!KnownAddress(call.connection, address))
        throw AdminFailure(QStringLiteral("no device has the address \"%1\" in %2")
                               .arg(address, call.connection.describe()));
    PrintHours(call.out, call.connection, address, Hours(call.parser));
    return 0;
}

} // namespace

AdminCommand LatencyCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("latency");
    command.summary = QStringLiteral("print a device's hourly round-trip times and losses as CSV");
    command.description = QStringLiteral(
        "Prints the latency history of the device with the IP address or host name ADDRESS as CSV,\n"
        "one line per hour the server pinged it, oldest first, for the last H hours (default 24,\n"
        "the current hour included):\n"
        "  hour,sent,answered,min_ms,avg_ms,max_ms\n"
        "hour is the start of the hour in local time (ISO 8601); sent and answered count the echo\n"
        "requests; the times are round-trip times in milliseconds, empty for an hour without\n"
        "answers. Devices that share the address are added up.\n"
        "\n"
        "Example:\n"
        "  vigilo-admin latency /srv/vigilo/inventory.db 192.168.1.20 --hours 168 > week.csv\n");
    command.arguments = {{QStringLiteral("ADDRESS"), QStringLiteral("the device's IP address or host name")}};
    command.options = {{HoursOption,
        QStringLiteral("the hours to print, the current one included (default %1)").arg(DefaultHours),
        QStringLiteral("H")}};
    command.database = AdminCommand::Database::ReadInventory;
    command.done = QStringLiteral("printed");
    command.failed = QStringLiteral("unknown address, no history or a database failure");
    command.check = CheckHours;
    command.run = Latency;
    return command;
}
