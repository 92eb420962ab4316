/*
 * Fills a combo box with the devices that may become a device's parent and writes the choice back.
 * load clears the box, turns it off when DeviceParents reports the table missing, leaves out the
 * device and every device behind it, lists the rest by HostAddress sort key and selects the stored
 * parent. save relies on what load kept, the device's stored address and the parent loaded, so
 * load must run before save. Each item carries an address as its data, "" for none.
 */
#include "client/records/ParentPicker.h"

#include "inventory/DeviceParents.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"
#include "platform/icmp/HostAddress.h"

#include <QComboBox>
#include <QHash>
#include <QSet>

#include <algorithm>
#include <vector>

namespace
{

const QString NoParent = QStringLiteral("(none)");

// sortKey orders the list; address breaks ties between equal keys.
struct Choice {
    qint64 key;
    QString address;
    QString name;
    QByteArray sortKey;
};

// The devices behind device at any depth, by key.
QSet<qint64> behind(qint64 device, const QHash<qint64, qint64>& parents)
{
    // Repeats passes over the links until one adds nothing; e.g. links 2→1 and 3→2 for device 1
    // find 2 and 3, and a further pass ends it. found only grows, so circles in the links still
    // end the loop.
    QSet<qint64> found;
    bool grew = true;
    while (grew) {
        grew = false;
        for (auto link = parents.cbegin(); link != parents.cend(); ++link)
            if ((link.value() == device || found.contains(link.value())) && !found.contains(link.key())) {
                found.insert(link.key());
                grew = true;
            }
    }
    return found;
}

} // namespace

ParentPicker::ParentPicker(QComboBox& combo, DbConnection& connection)
    : FCombo(combo)
    , FConnection(connection)
{
}

void ParentPicker::load(int key)
{
    // The first item is "(none)" with an empty address, which chosen() returns for no parent.
    FCombo.clear();
    FCombo.addItem(NoParent, QString());
    FLoaded.clear();
    FAddress.clear();
    const QString missing = DeviceParents::missingReason(FConnection);
    // A turned-off box also makes save write nothing.
    FCombo.setEnabled(missing.isEmpty());
    FCombo.setToolTip(missing.isEmpty() ? QStringLiteral("The device it is reached through: while that one "
                                                         "is down, this one is unreachable, not down")
                                        : missing);
    if (!missing.isEmpty())
        return;
    const QHash<qint64, qint64> parents = DeviceParents::parentKeys(FConnection);
    // A new device (key 0) excludes nothing; a stored one excludes itself and all behind it.
    const QSet<qint64> excluded = key == 0 ? QSet<qint64>() : behind(key, parents) << key;
    std::vector<Choice> choices;
    DbRows rows = FConnection.run(QStringLiteral("select AutoInc, IPAddress, DeviceName from AssetList"));
    while (rows.next()) {
        const qint64 device = rows.value(0).toLongLong();
        // The device's own address is kept although the device is not offered.
        if (device == key)
            FAddress = rows.value(1).toString();
        if (excluded.contains(device))
            continue;
        const QString address = rows.value(1).toString();
        choices.push_back({device, address, rows.value(2).toString(), HostAddress::parse(address).sortKey()});
    }
    // Stable: rows equal in sort key and address keep the order the query gave.
    std::stable_sort(choices.begin(), choices.end(), [](const Choice& a, const Choice& b) {
        return a.sortKey != b.sortKey ? a.sortKey < b.sortKey : a.address < b.address;
    });
    for (const Choice& choice : choices)
        FCombo.addItem(choice.address + QStringLiteral("  ") + choice.name, choice.address);
    FLoaded = key == 0 ? QString() : DeviceParents::parentOf(FConnection, key);
    // A parent not among the choices finds no item (-1) and leaves "(none)" selected.
    const int at = FCombo.findData(FLoaded);
    FCombo.setCurrentIndex(std::max(at, 0));
}

QString ParentPicker::chosen() const
{
    return FCombo.currentData().toString();
}

QString ParentPicker::save(int key, const QString& address)
{
    // With the box off, save writes nothing and refuses nothing.
    if (!FCombo.isEnabled())
        return {};
    // The devices behind this one follow it to its new address.
    if (!FAddress.isEmpty())
        DeviceParents::renameParent(FConnection, FAddress, address);
    // The next save renames from the address just stored.
    FAddress = address;
    const QString parent = chosen();
    // An unchanged choice writes nothing.
    if (parent == FLoaded)
        return {};
    if (parent.isEmpty()) {
        DeviceParents::clear(FConnection, {key});
    } else {
        const QString refusal = DeviceParents::set(FConnection, key, parent);
        // On a refusal FLoaded stays, so the next save tries the choice again.
        if (!refusal.isEmpty())
            return refusal;
    }
    FLoaded = parent;
    return {};
}
