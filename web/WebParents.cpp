/*
 * Fills in the parent of each unreachable device from Unreachable::read, then reorders a list of
 * devices so that each chain of unreachable devices follows its first down parent. Each device
 * gets a sort key of big-endian places along its chain, and the keys compare as bytes.
 */
#include "web/WebParents.h"

#include "inventory/Unreachable.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>

void markUnreachable(DbConnection& connection, QList<WebDevice>& devices)
{
    const QHash<qint64, Unreachable::Behind> behind = Unreachable::read(connection);
    if (behind.isEmpty())
        return;
    for (WebDevice& device : devices) {
        const auto found = behind.constFind(device.key);
        if (found == behind.cend())
            continue;
        device.parentKey = found->parent;
        device.behind = found->parentName.isEmpty() ? found->parentAddress : found->parentName;
    }
}

void listUnderParents(QList<const WebDevice*>& devices)
{
    QHash<qint64, quint32> places;
    bool any = false;
    for (qsizetype at = 0; at < devices.size(); ++at) {
        places.insert(devices[at]->key, quint32(at));
        any = any || !devices[at]->behind.isEmpty();
    }
    if (!any)
        return;
    QHash<qint64, qint64> parentOf;
    for (const WebDevice* device : std::as_const(devices))
        if (!device->behind.isEmpty())
            parentOf.insert(device->key, device->parentKey);
    // The places of a device's chain, from the first parent that is down to itself: a parent sorts
    // right before everything behind it.
    const auto chain = [&](const WebDevice* device) {
        QByteArray key;
        qint64 at = device->key;
        // At most parentOf.size() + 1 steps, so a cycle of parents still ends the loop. Example: B
        // at 0 behind P, X at 1 and P at 2 give the keys B [2,0], X [1] and P [2], which sort as
        // X, P, B.
        for (qsizetype steps = 0; steps <= parentOf.size(); ++steps) {
            key.prepend(4, '\0');
            // A parent missing from the list takes the largest place, so it sorts after every
            // place in the list.
            qToBigEndian(places.value(at, 0xFFFFFFFFu), key.data());
            const auto up = parentOf.constFind(at);
            if (up == parentOf.cend())
                break;
            at = *up;
        }
        return key;
    };
    QHash<const WebDevice*, QByteArray> keys;
    for (const WebDevice* device : std::as_const(devices))
        keys.insert(device, chain(device));
    std::stable_sort(devices.begin(), devices.end(),
        [&](const WebDevice* a, const WebDevice* b) { return keys.value(a) < keys.value(b); });
}
