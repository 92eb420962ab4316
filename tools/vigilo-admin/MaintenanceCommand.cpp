// vigilo-admin maintenance: lists, adds and removes the maintenance windows of devices and sites.
#include "inventory/MaintenanceWindows.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"
#include "platform/machine/UserNames.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminFailure.h"

#include <QHash>
#include <QTimeZone>

namespace
{

// Builds the "maintenance" admin command, which lists, adds and removes maintenance windows.
// `check` rejects a bad action or a bad mix of options by returning a message, with an empty
// string meaning the call may run. `maintenance` then does the action on the connection. Both take
// the action from the last positional argument, so they have to agree on that. To add a window, a
// device address is resolved to exactly one AssetList key, and times are stored as UTC. Listing
// reads every window and filters by device or site in memory, using addresses gathered from one
// scan of AssetList.
const QString DeviceOption = QStringLiteral("device");
const QString SiteOption = QStringLiteral("site");
const QString FromOption = QStringLiteral("from");
const QString ToOption = QStringLiteral("to");
const QString DaysOption = QStringLiteral("days");
const QString HoursOption = QStringLiteral("hours");
const QString CommentOption = QStringLiteral("comment");
const QString IdOption = QStringLiteral("id");
// `maintenance` treats any action other than remove or add as list, so this membership test is the
// only thing that keeps an unknown word from listing.
const QStringList Actions {QStringLiteral("list"), QStringLiteral("add"), QStringLiteral("remove")};

// "2025-03-30 01:00" or "2025-03-30T01:00[:00]" in local time, or with an offset or Z.
QDateTime parseTime(const QString& text)
{
    QString iso = text.trimmed();
    // Turns "2025-03-30 01:00" into "2025-03-30T01:00", which Qt::ISODate accepts. Every space is
    // replaced, so two spaces between the date and the time give "TT" and an invalid time.
    iso.replace(u' ', u'T');
    QDateTime time = QDateTime::fromString(iso, Qt::ISODate);
    // Converting to UTC makes comparisons and stored values independent of the offset the user
    // typed. A text without an offset is read by Qt as local time. Invalid input gives a null
    // QDateTime, which callers detect with isValid.
    return time.isValid() ? time.toUTC() : QDateTime();
}

// Returns the first problem found as a message for the user, or an empty string when the action
// and its options fit together.
QString check(const AdminCall& call)
{
    // The last argument: the check sees CONNECTION before it, when given.
    const QString action = call.arguments.isEmpty() ? QString() : call.arguments.constLast();
    // No arguments give an empty action, which fails this test and is reported with empty quotes.
    if (!Actions.contains(action))
        return QStringLiteral("ACTION must be list, add or remove, not \"%1\"").arg(action);
    const QCommandLineParser& p = call.parser;
    if (action == QLatin1String("remove")) {
        bool number = false;
        // Only checks that --id parses as a 64-bit integer: a missing --id gives "" and fails,
        // while "0" or "-3" pass. Whether a window with that number exists is found only by the
        // remove itself.
        p.value(IdOption).toLongLong(&number);
        return number ? QString() : QStringLiteral("remove needs --id N (the number \"list\" shows)");
    }
    // list takes at most one filter; with neither, every window is listed.
    if (action == QLatin1String("list"))
        return p.isSet(DeviceOption) && p.isSet(SiteOption)
            ? QStringLiteral("give --device or --site, not both")
            : QString();
    // Equal isSet results mean both or neither were given; only exactly one of --device and --site
    // passes.
    if (p.isSet(DeviceOption) == p.isSet(SiteOption))
        return QStringLiteral("add needs either --device ADDRESS or --site S");
    // Either option of a pair puts the call in that mode. --from with --days makes both modes true
    // and is refused, as is giving neither. --from without --to counts as once and then fails
    // below, because the empty --to does not parse.
    const bool once = p.isSet(FromOption) || p.isSet(ToOption);
    const bool weekly = p.isSet(DaysOption) || p.isSet(HoursOption);
    if (once == weekly)
        return QStringLiteral("add needs either --from and --to (once) or --days and --hours (weekly)");
    if (once) {
        const QDateTime from = parseTime(p.value(FromOption));
        const QDateTime to = parseTime(p.value(ToOption));
        if (!from.isValid() || !to.isValid())
            return QStringLiteral("--from and --to take a time such as \"2025-03-30 01:00\"");
        // Equal times are refused too, so a one-off window never has zero length.
        if (to <= from)
            return QStringLiteral("--to must be after --from");
        return {};
    }
    // A result of 0 is what marks unreadable days here; the days are parsed again at run time.
    if (MaintenanceWindow::parseDays(p.value(DaysOption)) == 0)
        return QStringLiteral("--days takes days such as Mon,Wed or Mon-Fri or daily, not \"%1\"")
            .arg(p.value(DaysOption));
    // A success here is what lets `maintenance` dereference parseTimes without testing it again.
    if (!MaintenanceWindow::parseTimes(p.value(HoursOption)))
        return QStringLiteral("--hours takes a range such as 22:00-06:00, not \"%1\"")
            .arg(p.value(HoursOption));
    return {};
}

// The devices at an address (the key of each): one, or the command cannot tell which.
qint64 deviceAt(DbConnection& connection, const QString& address)
{
    // The address is compared with SQL = against the stored IPAddress text, without parsing it the
    // way the parent command does.
    DbRows rows
        = connection.run(QStringLiteral("select AutoInc from AssetList where IPAddress = ?"), {address});
    QList<qint64> keys;
    while (rows.next())
        keys << rows.value(0).toLongLong();
    if (keys.isEmpty())
        throw AdminFailure(QStringLiteral("the inventory has no device at %1").arg(address));
    if (keys.size() > 1)
        throw AdminFailure(QStringLiteral("%1 devices have the address %2").arg(keys.size()).arg(address));
    return keys.first();
}

// Reads every key and address in one query, so listing needs no query per window.
QHash<qint64, QString> addresses(DbConnection& connection)
{
    QHash<qint64, QString> addresses;
    DbRows rows = connection.run(QStringLiteral("select AutoInc, IPAddress from AssetList"));
    while (rows.next())
        addresses.insert(rows.value(0).toLongLong(), rows.value(1).toString());
    return addresses;
}

int maintenance(AdminCall& call)
{
    DbConnection& db = call.connection;
    // A missing PingWindows table is reported with a return value of 1 rather than an exception,
    // pointing to "vigilo-admin upgrade".
    if (!MaintenanceWindows::exists(db)) {
        call.err << "vigilo-admin: " << db.describe()
                 << " has no table PingWindows; \"vigilo-admin upgrade\" adds it\n";
        return 1;
    }
    // The last argument: the check sees CONNECTION before it, when given.
    const QString action = call.arguments.isEmpty() ? QString() : call.arguments.constLast();
    const QCommandLineParser& p = call.parser;
    if (action == QLatin1String("remove")) {
        // A false result from remove is reported as a window that does not exist; check has
        // already ensured that --id is a number.
        if (!MaintenanceWindows::remove(db, p.value(IdOption).toLongLong())) {
            call.err << "vigilo-admin: there is no maintenance window " << p.value(IdOption) << "\n";
            return 1;
        }
        call.out << "Removed the maintenance window " << p.value(IdOption) << ".\n";
        return 0;
    }
    if (action == QLatin1String("add")) {
        MaintenanceWindow window;
        // check guarantees exactly one of --device and --site for add. deviceAt may throw here,
        // before anything is written.
        if (p.isSet(DeviceOption))
            window.device = deviceAt(db, p.value(DeviceOption).trimmed());
        else
            window.site = p.value(SiteOption).trimmed();
        // Testing --from alone is enough, because check refuses a weekly option together with a
        // once option and refuses --to without a valid --from.
        if (p.isSet(FromOption)) {
            window.kind = MaintenanceWindow::Kind::Once;
            window.from = parseTime(p.value(FromOption));
            window.to = parseTime(p.value(ToOption));
        } else {
            window.kind = MaintenanceWindow::Kind::Weekly;
            window.days = MaintenanceWindow::parseDays(p.value(DaysOption));
            const auto times = *MaintenanceWindow::parseTimes(p.value(HoursOption));
            window.startMinute = times.first;
            window.endMinute = times.second;
            // The system zone is stored with a weekly window so that its hours stay in this
            // machine's local time, daylight saving included, as the description promises.
            window.zone = QString::fromUtf8(QTimeZone::systemTimeZoneId());
        }
        window.comment = p.value(CommentOption).trimmed();
        window.createdBy = UserNames::current();
        // The new number is set on the window before describe and printing, so the line shows the
        // number that remove --id needs.
        window.id = MaintenanceWindows::add(db, window);
        call.out << "Added the maintenance window " << window.id << ": " << window.describe() << "\n";
        return 0;
    }
    // list: id, what it covers, when, comment; tab-separated for scripts.
    const QHash<qint64, QString> address = addresses(db);
    // Here 0 stands for "no --device filter"; any other value keeps only that device's windows.
    qint64 device = 0;
    if (p.isSet(DeviceOption))
        device = deviceAt(db, p.value(DeviceOption).trimmed());
    for (const MaintenanceWindow& window : MaintenanceWindows::read(db)) {
        if (device != 0 && window.device != device)
            continue;
        // A site filter keeps only windows made for the site itself, with a device key of 0 and
        // exactly that trimmed name. Windows of single devices at the site are not listed.
        if (p.isSet(SiteOption) && (window.device != 0 || window.site != p.value(SiteOption).trimmed()))
            continue;
        // A device key with no row in AssetList is shown as "(deleted)" instead of an address.
        const QString covers = window.device != 0
            ? QStringLiteral("device ") + address.value(window.device, QStringLiteral("(deleted)"))
            : QStringLiteral("site ") + window.site;
        call.out << window.id << '\t' << covers << '\t' << window.describe() << '\t' << window.comment
                 << "\n";
    }
    return 0;
}

} // namespace

// Describes the command to the tool: its help text, its options, its need for a writable
// inventory, and the check and run functions above.
AdminCommand maintenanceCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("maintenance");
    command.summary = QStringLiteral("list, add or remove maintenance windows of devices and sites");
    command.description = QStringLiteral(
        "ACTION is list, add or remove. During a maintenance window of a device, or of its site,\n"
        "no server runs the alert command for the device and no client shows a notice for it; a\n"
        "device still down when its window ends alerts then, once.\n"
        "\n"
        "list prints one line per window (of --device or --site only, when given): its number,\n"
        "what it covers, when, and its comment, separated by tabs.\n"
        "add makes a window of --device ADDRESS or --site S: once with --from and --to (local\n"
        "time, \"2025-03-30 01:00\", or with an offset), or weekly with --days (Mon,Wed or Mon-Fri\n"
        "or daily: the days it begins on) and --hours (22:00-06:00: an end not after the start\n"
        "is on the next day) in the local time of this machine's zone, daylight saving\n"
        "included.\n"
        "remove deletes the window --id N.\n"
        "\n"
        "Examples:\n"
        "  vigilo-admin maintenance add --site Branch --days Sun --hours 01:00-05:00 --comment backups\n"
        "  vigilo-admin maintenance add --device 192.168.1.20 --from \"2025-06-01 08:00\" --to \"2025-06-01 "
        "12:00\"\n");
    command.arguments = {{QStringLiteral("ACTION"), QStringLiteral("list, add or remove")}};
    command.options = {
        {DeviceOption, QStringLiteral("the device at the address A"), QStringLiteral("A")},
        {SiteOption, QStringLiteral("the devices of the site S"), QStringLiteral("S")},
        {FromOption, QStringLiteral("a one-off window's start"), QStringLiteral("TIME")},
        {ToOption, QStringLiteral("a one-off window's end"), QStringLiteral("TIME")},
        {DaysOption, QStringLiteral("the days a weekly window begins on"), QStringLiteral("D")},
        {HoursOption, QStringLiteral("a weekly window's hours, HH:MM-HH:MM"), QStringLiteral("H")},
        {CommentOption, QStringLiteral("a short comment"), QStringLiteral("C")},
        {IdOption, QStringLiteral("the window to remove"), QStringLiteral("N")},
    };
    command.database = AdminCommand::Database::WriteInventory;
    command.done = QStringLiteral("done");
    command.failed = QStringLiteral("failed");
    command.untouched = QStringLiteral("nothing was changed");
    // The tool receives check and run as separate entries, and both read the same parser and
    // arguments.
    command.check = check;
    command.run = maintenance;
    return command;
}
