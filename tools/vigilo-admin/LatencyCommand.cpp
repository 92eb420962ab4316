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
const QString DaysOption = QStringLiteral("days");
// Hours printed when neither --hours nor --days is given.
constexpr int DefaultHours = 24;

// The count an option asks for, or 0 when its value is no whole number of 1 or more.
int count(const QCommandLineParser& parser, const QString& option)
{
    // Example: "12" gives 12, while "0", "-3", "1.5" and "twelve" give 0, which checkCounts turns
    // into a usage error.
    bool number = false;
    const int count = parser.value(option).toInt(&number);
    return number && count >= 1 ? count : 0;
}

QString checkCounts(const AdminCall& call)
{
    // Run as the command's check, before the database is set up; an empty answer lets the command
    // go on.
    const bool days = call.parser.isSet(DaysOption);
    if (days && call.parser.isSet(HoursOption))
        return QStringLiteral("--hours and --days do not go together: give one of them");
    // isSet is asked first, so an --hours that is not given is not taken for an invalid 0.
    if (call.parser.isSet(HoursOption) && count(call.parser, HoursOption) == 0)
        return QStringLiteral("--hours takes a whole number of hours, 1 or more");
    if (days && count(call.parser, DaysOption) == 0)
        return QStringLiteral("--days takes a whole number of days, 1 or more");
    return {};
}

QString milliseconds(const QVariant& value)
{
    // A NULL time, as for an hour without answers, prints as an empty field; any other prints with
    // three decimals, 1.5 becoming 1.500.
    return value.isNull() ? QString() : QString::number(value.toDouble(), 'f', 3);
}

bool knownAddress(DbConnection& connection, const QString& address)
{
    const SqlStatement count = Inventory::countDevicesAt(address);
    DbRows rows = connection.run(count.text, count.values);
    // True only when the count row reports at least one device at the address; no row counts as
    // unknown.
    return rows.next() && rows.value(0).toLongLong() > 0;
}

// The rows of a statement, each the hour (or day, days true) it starts with, the counts, and the
// times; an average without answers is left empty.
void printRows(QTextStream& out, DbConnection& connection, const SqlStatement& statement, bool days)
{
    DbRows rows = connection.run(statement.text, statement.values);
    out << "hour,sent,answered,min_ms,avg_ms,max_ms\n";
    while (rows.next()) {
        // Columns as read here: 0 the hour or day, 1 sent, 2 answered, 3 minimum, 4 a total
        // divided by answered, 5 maximum.
        const qint64 answered = rows.value(2).toLongLong();
        // Example: 4 answered and a total of 10.0 give 2.500; 0 answered gives an empty field
        // instead of a division by zero.
        const QString average
            = answered > 0 ? QString::number(rows.value(4).toDouble() / double(answered), 'f', 3) : QString();
        const qint64 at = rows.value(0).toLongLong();
        // A day's number is turned into its first hour, so both kinds print as the local ISO start
        // time of an hour.
        out << LatencyHistory::hourStart(days ? LatencyHistory::firstHourOf(at) : at).toString(Qt::ISODate)
            << ',' << rows.value(1).toLongLong() << ',' << answered << ',' << milliseconds(rows.value(3))
            << ',' << average << ',' << milliseconds(rows.value(5)) << '\n';
    }
}

void print(
    QTextStream& out, DbConnection& connection, const QString& address, const QCommandLineParser& parser)
{
    // The number of the current hour; each range below ends with it, the current hour included.
    const qint64 hour = LatencyHistory::hourOf(Clock::now());
    if (!parser.isSet(DaysOption)) {
        const int hours = parser.isSet(HoursOption) ? count(parser, HoursOption) : DefaultHours;
        // Starting at hour - hours + 1 gives exactly hours hours: with 24 and the current hour
        // 1000, hours 977 to 1000.
        printRows(out, connection, LatencyHistory::selectHoursOfAddress(address, hour - hours + 1), false);
        return;
    }
    // Likewise for days: --days 7 with today as day 300 gives days 294 to 300. --days has passed
    // checkCounts, so the count is at least 1.
    const qint64 from = LatencyHistory::dayOf(hour) - count(parser, DaysOption) + 1;
    printRows(out, connection,
        LatencyHistory::selectDaysOfAddress(address, from, LatencyHistory::hasDays(connection)), true);
}

int latency(AdminCall& call)
{
    // As stored: an IPv6 address in its short lower-case form, whatever the spelling given.
    const QString address = HostAddress::parse(call.arguments[0]).text();
    // unusableReason answers an empty text when the history can be read; otherwise its text ends
    // the command with status 1.
    const QString unusable = LatencyHistory::unusableReason(call.connection);
    if (!unusable.isEmpty())
        throw AdminFailure(unusable);
    // An address without a device is refused with status 1, so a CSV with only its header means a
    // known device without history in the range.
    if (!knownAddress(call.connection, address))
        throw AdminFailure(QStringLiteral("no device has the address \"%1\" in %2")
                               .arg(address, call.connection.describe()));
    print(call.out, call.connection, address, call.parser);
    return 0;
}

} // namespace

AdminCommand latencyCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("latency");
    command.summary = QStringLiteral("print a device's hourly or daily round-trip times and losses as CSV");
    command.description = QStringLiteral(
        "Prints the latency history of the device with the IP address or host name ADDRESS as CSV,\n"
        "one line per hour the server pinged it, oldest first, for the last H hours (default 24,\n"
        "the current hour included):\n"
        "  hour,sent,answered,min_ms,avg_ms,max_ms\n"
        "hour is the start of the hour in local time (ISO 8601); sent and answered count the echo\n"
        "requests; the times are round-trip times in milliseconds, empty for an hour without\n"
        "answers. Devices that share the address are added up.\n"
        "With --days D, one line per UTC day instead, for the last D days (today included): hour\n"
        "is then the start of the UTC day in local time, and the day's hours are added up, those\n"
        "folded into the day table and those not folded yet alike.\n"
        "\n"
        "Example:\n"
        "  vigilo-admin latency /srv/vigilo/inventory.db 192.168.1.20 --hours 168 > week.csv\n"
        "  vigilo-admin latency /srv/vigilo/inventory.db 192.168.1.20 --days 365 > year.csv\n");
    command.arguments = {{QStringLiteral("ADDRESS"), QStringLiteral("the device's IP address or host name")}};
    command.options
        = {{HoursOption,
               QStringLiteral("the hours to print, the current one included (default %1)").arg(DefaultHours),
               QStringLiteral("H")},
            {DaysOption, QStringLiteral("days instead of hours: the days to print, today included"),
                QStringLiteral("D")}};
    command.database = AdminCommand::Database::ReadInventory;
    command.done = QStringLiteral("printed");
    command.failed = QStringLiteral("unknown address, no history or a database failure");
    // The check runs in AdminTool::runCommand before the database is set up, so bad option values
    // end as usage errors with status 2.
    command.check = checkCounts;
    command.run = latency;
    return command;
}
