// vigilo-admin parent: shows, sets or clears the parent of one device.
#include "inventory/DeviceParents.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"
#include "platform/icmp/HostAddress.h"
#include "tools/vigilo-admin/AdminCall.h"
#include "tools/vigilo-admin/AdminCommand.h"
#include "tools/vigilo-admin/AdminFailure.h"

#include <algorithm>

namespace
{

// Builds the "parent" admin command, which shows, sets or clears the parent of one device. Devices
// are found by comparing HostAddress keys rather than raw text, so two spellings of one address
// match each other. `oneDeviceAt` insists on exactly one match and throws otherwise. DeviceParents
// maps each child's AssetList key to its parent's address text. `show` therefore finds a parent by
// looking up that address, and finds the children by scanning every link for an address whose key
// equals the device's key. `parent` checks that the table exists and then clears, sets or shows,
// in that order of precedence.
const QString SetOption = QStringLiteral("set");
const QString ClearOption = QStringLiteral("clear");

// Refuses only --set together with --clear; giving neither means show.
QString checkOptions(const AdminCall& call)
{
    if (call.parser.isSet(SetOption) && call.parser.isSet(ClearOption))
        return QStringLiteral("--set and --clear do not go together: give one of them");
    return {};
}

// One AssetList row: key is its AutoInc, with its address and name as stored.
struct Device {
    qint64 key = 0;
    QString address;
    QString name;
};

// The devices of the inventory whose address names the same device as address.
QList<Device> devicesAt(DbConnection& connection, const QString& address)
{
    // The wanted address is parsed once. Each row is then parsed in C++ rather than filtered in
    // SQL, because the match is made on the parsed key and not on the stored text.
    const QString wanted = HostAddress::parse(address).key();
    QList<Device> found;
    DbRows rows = connection.run(QStringLiteral("select AutoInc, IPAddress, DeviceName from AssetList"));
    while (rows.next())
        if (HostAddress::parse(rows.value(1).toString()).key() == wanted)
            found.append({rows.value(0).toLongLong(), rows.value(1).toString(), rows.value(2).toString()});
    return found;
}

Device oneDeviceAt(DbConnection& connection, const QString& address)
{
    const QList<Device> found = devicesAt(connection, address);
    // The message trims the address as typed and names the inventory, so a wrong database is
    // visible in the error.
    if (found.isEmpty())
        throw AdminFailure(QStringLiteral("no device has the address \"%1\" in %2")
                               .arg(HostAddress::trimmed(address), connection.describe()));
    // Several rows can share an address key, and then no device is chosen; the message gives their
    // count.
    if (found.size() > 1)
        throw AdminFailure(
            QStringLiteral("%1 devices have the address \"%2\"; it is not clear which one is meant")
                .arg(found.size())
                .arg(HostAddress::trimmed(address)));
    return found.constFirst();
}

QString described(const Device& device)
{
    return QStringLiteral("%1 (%2)").arg(device.address, device.name);
}

void show(AdminCall& call, const Device& device)
{
    // All links are read once and used for both the parent and the children.
    const QHash<qint64, QString> links = DeviceParents::read(call.connection);
    const QString parent = links.value(device.key);
    call.out << "Device  " << described(device) << "\n";
    if (parent.isEmpty()) {
        call.out << "Parent  (none)\n";
    } else {
        // The stored parent is an address, not a key, so it is resolved again. If nothing matches,
        // the raw text is shown; if several match, the first is shown.
        const QList<Device> parents = devicesAt(call.connection, parent);
        call.out << "Parent  "
                 << (parents.isEmpty() ? parent + QStringLiteral(" (no device has this address now)")
                                       : described(parents.constFirst()))
                 << "\n";
    }
    QList<qint64> children;
    // A link counts as a child when its parent address parses to the same key as this device's
    // address.
    for (auto link = links.cbegin(); link != links.cend(); ++link)
        if (HostAddress::parse(link.value()).key() == HostAddress::parse(device.address).key())
            children << link.key();
    if (children.isEmpty())
        return;
    // QHash iteration order is arbitrary, so the keys are sorted to print the children in a stable
    // order.
    std::sort(children.begin(), children.end());
    call.out << "Behind it:\n";
    for (const qint64 key : children) {
        // One query per child. A key with no AssetList row is skipped silently.
        DbRows rows = call.connection.run(
            QStringLiteral("select IPAddress, DeviceName from AssetList where AutoInc = ?"), {key});
        if (rows.next())
            call.out << "  " << rows.value(0).toString() << " (" << rows.value(1).toString() << ")\n";
    }
}

int parent(AdminCall& call)
{
    // A non-empty reason means the DeviceParents table cannot be used; it becomes the failure
    // message.
    const QString missing = DeviceParents::missingReason(call.connection);
    if (!missing.isEmpty())
        throw AdminFailure(missing);
    const Device device = oneDeviceAt(call.connection, call.arguments[0]);
    if (call.parser.isSet(ClearOption)) {
        // clear takes a list of keys; here it holds the one device.
        DeviceParents::clear(call.connection, {device.key});
        call.out << described(device) << " has no parent now.\n";
        return 0;
    }
    if (call.parser.isSet(SetOption)) {
        // set receives the parent's address as typed and returns a refusal text, such as a cycle,
        // or an empty string on success.
        const QString refusal = DeviceParents::set(call.connection, device.key, call.parser.value(SetOption));
        if (!refusal.isEmpty())
            throw AdminFailure(
                QStringLiteral("refused: ") + refusal + QStringLiteral("; nothing was changed"));
        call.out << described(device) << " is behind "
                 << described(oneDeviceAt(call.connection, call.parser.value(SetOption))) << " now.\n";
        return 0;
    }
    // With neither option given, nothing is written.
    show(call, device);
    return 0;
}

} // namespace

// Describes the command: one ADDRESS argument, the --set and --clear options, a writable
// inventory, checkOptions and parent.
AdminCommand parentCommand()
{
    AdminCommand command;
    command.name = QStringLiteral("parent");
    command.summary = QStringLiteral("show, set or clear the parent of a device");
    command.description = QStringLiteral(
        "Shows the parent of the device with the IP address or host name ADDRESS and the devices\n"
        "behind it; with --set, gives it the parent device at PARENT; with --clear, takes its\n"
        "parent away. A device behind a parent that is down, and silent itself, is unreachable, not\n"
        "down: the server tells one \"down\" for the parent, with the number of devices behind it\n"
        "(VIGILO_BEHIND), and none for them. A parent that is behind the device already (a cycle)\n"
        "is refused, naming the chain.\n"
        "The parents are kept in the table DeviceParents (\"vigilo-admin upgrade\" adds it to an\n"
        "inventory made before it).\n"
        "\n"
        "Example:\n"
        "  vigilo-admin parent /srv/vigilo/inventory.db 192.168.1.20 --set 192.168.1.1\n");
    command.arguments = {{QStringLiteral("ADDRESS"), QStringLiteral("the device's IP address or host name")}};
    command.options = {
        {SetOption, QStringLiteral("give the device the parent at the address PARENT"),
            QStringLiteral("PARENT")},
        {ClearOption, QStringLiteral("take the device's parent away")},
    };
    command.database = AdminCommand::Database::WriteInventory;
    command.done = QStringLiteral("shown, set or cleared");
    command.failed = QStringLiteral("unknown address, refused (a cycle) or a database failure");
    command.untouched = QStringLiteral("nothing was changed");
    command.check = checkOptions;
    command.run = parent;
    return command;
}
