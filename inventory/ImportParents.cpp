/*
 * Collects the Parent cells of a device file line by line, checks them against the file and the
 * inventory, and writes them once the devices are stored. take() keeps each cell and refuses only
 * non-empty texts that HostAddress refuses. check() merges the stored links with the file's,
 * reports parents found nowhere and links on a circle, and rewrites each parent to its stored
 * spelling. write() then maps addresses to AutoInc keys. Addresses are matched by their
 * HostAddress keys, so different spellings of one address meet.
 */
#include "inventory/ImportParents.h"

#include "inventory/DeviceParents.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbRows.h"
#include "platform/icmp/HostAddress.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace
{

QString addressKey(const QString& address)
{
    return HostAddress::parse(address).key();
}

// The devices on a circle of links, found in one walk over all of them: a file of many devices
// must not walk the links again for each.
QSet<QString> onCircles(const QHash<QString, QString>& links)
{
    // OnThisWalk marks keys of the current walk and Done marks keys of earlier walks; reaching an
    // OnThisWalk key means this walk closed a circle.
    enum class Seen { OnThisWalk, Done };
    QHash<QString, Seen> seen;
    QSet<QString> circled;
    for (auto link = links.cbegin(); link != links.cend(); ++link) {
        QStringList walk;
        QString at = link.key();
        // A walk stops at a device without a link, or at one already seen on this walk or an
        // earlier one.
        while (links.contains(at) && !seen.contains(at)) {
            seen.insert(at, Seen::OnThisWalk);
            walk << at;
            at = links.value(at);
        }
        // Example: links a→b, b→c, c→b; the walk from a gives [a, b, c] and stops at b, still
        // OnThisWalk, so b and c are circled but a is not.
        if (seen.value(at, Seen::Done) == Seen::OnThisWalk)
            for (qsizetype i = walk.indexOf(at); i < walk.size(); ++i)
                circled.insert(walk[i]);
        // Marked Done so that later walks stopping here do not count these keys as circled.
        for (const QString& key : std::as_const(walk))
            seen.insert(key, Seen::Done);
    }
    return circled;
}

// The chain from parent up to device on their circle, as far as a message shows it.
QStringList circleFrom(const QHash<QString, QString>& links, const QString& device, const QString& parent)
{
    constexpr int MostWalked = 10;
    QStringList chain {parent};
    // The device is circled and parent is its link, so following links from parent reaches the
    // device unless the cap ends the walk first.
    for (QString at = parent; at != device && chain.size() < MostWalked;) {
        at = links.value(at);
        chain << at;
    }
    if (chain.last() != device)
        chain << QStringLiteral("…") << device;
    return chain;
}

} // namespace

const QString ImportParents::Column = QStringLiteral("Parent");

bool ImportParents::isColumn(const QString& name)
{
    // Surrounding blanks and case are ignored: " parent " matches.
    return name.trimmed().compare(Column, Qt::CaseInsensitive) == 0;
}

QString ImportParents::take(int line, const QString& address, const QString& text)
{
    const HostAddress parent = HostAddress::parse(text);
    // A cell whose parsed text is empty passes as "no parent".
    if (!parent.text().isEmpty() && parent.refused())
        return QStringLiteral("is \"%1\", which %2").arg(HostAddress::trimmed(text), parent.problem());
    FEntries.append({line, address, parent.text()});
    return {};
}

void ImportParents::check(DbConnection& connection, const std::function<void(int, const QString&)>& problem)
{
    // Only a named parent needs the links table; if the table is missing, the first such line
    // carries the report.
    const auto named = std::find_if(
        FEntries.cbegin(), FEntries.cend(), [](const Entry& entry) { return !entry.parent.isEmpty(); });
    if (named == FEntries.cend())
        return;
    const QString missing = DeviceParents::missingReason(connection);
    if (!missing.isEmpty()) {
        problem(named->line, missing);
        return;
    }
    // The devices by address key, as stored; the file's own are added to the inventory's.
    QHash<QString, QString> stored;
    QHash<qint64, QString> addressOf;
    DbRows rows = connection.run(QStringLiteral("select AutoInc, IPAddress from AssetList"));
    while (rows.next()) {
        // Maps each key to the address as stored, so a parent can take the inventory's spelling.
        stored.insert(addressKey(rows.value(1).toString()), rows.value(1).toString());
        addressOf.insert(rows.value(0).toLongLong(), rows.value(1).toString());
    }
    QHash<QString, QString> links;
    const QHash<qint64, QString> storedLinks = DeviceParents::read(connection);
    for (auto link = storedLinks.cbegin(); link != storedLinks.cend(); ++link)
        if (addressOf.contains(link.key()))
            links.insert(addressKey(addressOf.value(link.key())), addressKey(link.value()));
    for (const Entry& entry : std::as_const(FEntries)) {
        stored.insert(addressKey(entry.address), entry.address);
        // A file line replaces its device's stored link, so a blank cell also takes that link out
        // of the circle check.
        links.remove(addressKey(entry.address));
        if (!entry.parent.isEmpty())
            links.insert(addressKey(entry.address), addressKey(entry.parent));
    }
    const QSet<QString> circled = onCircles(links);
    for (Entry& entry : FEntries) {
        if (entry.parent.isEmpty())
            continue;
        const auto parent = stored.constFind(addressKey(entry.parent));
        if (parent == stored.cend()) {
            problem(entry.line,
                QStringLiteral("is %1, which is no device of the file or the inventory").arg(entry.parent));
            continue;
        }
        // From here on the entry holds the stored address, which write() passes on.
        entry.parent = *parent;
        if (!circled.contains(addressKey(entry.address)))
            continue;
        const QStringList chain = circleFrom(links, addressKey(entry.address), addressKey(*parent));
        QStringList shown;
        for (const QString& key : chain)
            shown << stored.value(key, key);
        problem(entry.line, DeviceParents::cycleRefusal(entry.address, *parent, shown));
    }
}

void ImportParents::write(DbConnection& connection) const
{
    // Nothing is written without entries or without the links table.
    if (FEntries.isEmpty() || !DeviceParents::exists(connection))
        return;
    QHash<QString, qint64> keyOf;
    DbRows rows = connection.run(QStringLiteral("select AutoInc, IPAddress from AssetList"));
    while (rows.next())
        keyOf.insert(addressKey(rows.value(1).toString()), rows.value(0).toLongLong());
    QList<DeviceParents::Link> links;
    QList<qint64> cleared;
    for (const Entry& entry : FEntries) {
        const qint64 device = keyOf.value(addressKey(entry.address));
        if (entry.parent.isEmpty())
            cleared.append(device);
        else
            links.append({device, entry.parent});
    }
    DeviceParents::clear(connection, cleared);
    DeviceParents::write(connection, links);
}
