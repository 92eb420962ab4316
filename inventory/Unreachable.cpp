#include "inventory/Unreachable.h"

#include "inventory/LastPingState.h"

#include <QList>

namespace Unreachable
{

bool silent(const State& state)
{
    return state.interval > 0 && state.pingedAt > 0 && state.lastPing < state.pingedAt;
}

QHash<qint64, qint64> behind(const QHash<qint64, State>& states, const QHash<qint64, qint64>& parents)
{
    QHash<qint64, qint64> unreachable;
    for (auto link = parents.cbegin(); link != parents.cend(); ++link) {
        const auto device = states.constFind(link.key());
        const auto parent = states.constFind(link.value());
        if (device == states.cend() || parent == states.cend() || link.key() == link.value())
            continue;
        if (silent(*device) && IsDown(parent->lastPing, parent->pingedAt, parent->interval))
            unreachable.insert(link.key(), link.value());
    }
    return unreachable;
}

int countBehind(qint64 device, const QHash<qint64, qint64>& unreachable)
{
    QHash<qint64, QList<qint64>> children;
    for (auto link = unreachable.cbegin(); link != unreachable.cend(); ++link)
        children[link.value()] << link.key();
    // Breadth first, each device once: a stored relation holds no circle, and none is followed.
    QList<qint64> waiting {device};
    QHash<qint64, bool> seen {{device, true}};
    int count = 0;
    while (!waiting.isEmpty()) {
        const qint64 at = waiting.takeLast();
        for (const qint64 child : children.value(at)) {
            if (seen.contains(child))
                continue;
            seen.insert(child, true);
            ++count;
            waiting << child;
        }
    }
    return count;
}

} // namespace Unreachable
