// vigilo-admin add: one device from the command line, checked as the edit dialog and the import
// check theirs.
#include "inventory/DayCount.h"
#include "inventory/DeviceFields.h"
#include "inventory/DeviceImport.h"
#include "inventory/DeviceRules.h"
#include "platform/db/DbConnection.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminStamp.h"

#include <utility>

namespace
{

const QString IntervalOption = QStringLiteral("interval");
const QString SiteOption = QStringLiteral("site");
const QString RoleOption = QStringLiteral("role");

// The columns the command fills and where each comes from on the command line.
const QList<std::pair<QString, QString>>& sources()
{
    // The columns, and the values that add() builds, follow this one order, so the i-th value goes
    // into the i-th column.
    static const QList<std::pair<QString, QString>> sources {
        {QStringLiteral("IPAddress"), QStringLiteral("ADDRESS")},
        {QStringLiteral("DeviceName"), QStringLiteral("NAME")},
        {QStringLiteral("PingInterval"), QStringLiteral("--interval")},
        {QStringLiteral("SiteName"), QStringLiteral("--site")},
        {QStringLiteral("Role"), QStringLiteral("--role")},
    };
    return sources;
}

// Gives the command-line name for a column named in a problem, e.g. "PingInterval" becomes
// "--interval"; a column not in the list is returned unchanged.
QString sourceOf(const QString& column)
{
    for (const auto& [name, source] : sources())
        if (name == column)
            return source;
    return column;
}

// Runs the interval rule alone on an empty DeviceFields, so a bad --interval is reported as wrong
// usage before the database is opened. Returns "" when the value passes, otherwise the rule's
// message after "--interval ".
QString checkInterval(const AdminCall& call)
{
    DeviceFields fields;
    const QString problem
        = DeviceRules::take(fields, QStringLiteral("PingInterval"), call.parser.value(IntervalOption));
    return problem.isEmpty() ? QString() : QStringLiteral("--interval ") + problem;
}

// "(none)" for a text stored as no value.
QString shown(const QString& text)
{
    return text.isEmpty() ? QStringLiteral("(none)") : text;
}

// Created and Modified show one stamp, built from the same user and day count that were passed to
// apply().
void printStored(QTextStream& out, const DeviceFields& fields, const QString& user, double now)
{
    const QString stamp = formatDayCount(now) + QStringLiteral(" by ") + user;
    out << "  IPAddress     " << fields.address << "\n"
        << "  DeviceName    " << fields.deviceName << "\n"
        << "  SiteName      " << shown(fields.siteName) << "\n"
        << "  Role          " << shown(fields.role) << "\n"
        << "  PingInterval  " << fields.pingInterval
        << (fields.pingInterval > 0 ? QStringLiteral(" (pinged every %1 seconds)").arg(fields.pingInterval)
                                    : QStringLiteral(" (a device with no ping interval is not pinged)"))
        << "\n"
        << "  Created       " << stamp << "\n"
        << "  Modified      " << stamp << "\n";
}

int add(AdminCall& call)
{
    // Blanks typed around a value on the command line are no part of it.
    const QStringList values {call.arguments[0], call.arguments[1].trimmed(),
        call.parser.value(IntervalOption).trimmed(), call.parser.value(SiteOption).trimmed(),
        call.parser.value(RoleOption).trimmed()};
    // The single row passes through the same DeviceImport as a file import, so the add command and
    // the import check the same rules.
    QStringList columns;
    for (const auto& source : sources())
        columns.append(source.first);
    DeviceImport device(call.connection, columns, {values}, false);
    // Every problem found is listed, each under its command-line name, and nothing is applied.
    if (!device.problems().isEmpty()) {
        call.err << "vigilo-admin: the device was not added; nothing was written:\n";
        for (const DeviceImportProblem& problem : device.problems())
            call.err << "  " << sourceOf(problem.column) << " " << problem.message << "\n";
        return 1;
    }
    const QString user = adminStampUser(call.connection);
    const double now = nowDayCount();
    // apply() is the only step that writes; it is reached only when the import found no problems.
    device.apply(user, now);
    call.out << "Added to " << call.connection.describe() << ":\n";
    // Prints the checked and trimmed fields of the one row, not a fresh read of the database.
    printStored(call.out, device.rows().at(0).fields, user, now);
    return 0;
}

} // namespace

// Declares add as a write command whose check runs checkInterval before the database is opened,
// and whose run is add().
AdminCommand addCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("add");
    command.summary = QStringLiteral("add one device");
    command.description = QStringLiteral(
        "Adds the device with the IP address or host name ADDRESS and the name NAME to the\n"
        "inventory, and prints what was stored. The values are checked as the edit dialog checks\n"
        "them: the address is read as the server reads it, and an address that the inventory has\n"
        "already is refused; the texts are taken without the blanks around them. The device is\n"
        "stamped as created and modified now by the connection's User ID, else the user running\n"
        "the command.\n"
        "\n"
        "A device with no ping interval (0, the default) is not pinged.\n"
        "\n"
        "Example:\n"
        "  vigilo-admin add /srv/vigilo/inventory.db 192.168.1.20 \"Printer east\" --interval 120\n");
    command.arguments = {{QStringLiteral("ADDRESS"), QStringLiteral("the device's IP address or host name")},
        {QStringLiteral("NAME"), QStringLiteral("the device's name")}};
    // The third entry is the value name, shown in the help as in "--interval S".
    command.options = {
        {IntervalOption, QStringLiteral("ping the device every S seconds (default 0: not pinged)"),
            QStringLiteral("S")},
        {SiteOption, QStringLiteral("the site the device is at"), QStringLiteral("S")},
        {RoleOption, QStringLiteral("the device's role"), QStringLiteral("R")},
    };
    command.database = AdminCommand::Database::WriteInventory;
    command.done = QStringLiteral("added");
    command.failed = QStringLiteral("refused or failed");
    command.untouched = QStringLiteral("nothing was written");
    command.check = checkInterval;
    command.run = add;
    return command;
}
