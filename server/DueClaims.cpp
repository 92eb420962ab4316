#include "server/DueClaims.h"

#include "text/Counted.h"
#include "inventory/DayCount.h"
#include "inventory/Inventory.h"
#include "platform/db/DbConnection.h"

#include <algorithm>
#include <limits>
#include <map>
#include <optional>

namespace
{

// The columns of a claim's rows, in the order the statements give them.
enum Column { AutoInc, IPAddress, AcceptSlow, PingedAt, LastPing, NextPing, PingInterval };

// PingInterval in seconds, read in 64 bits so that a huge value cannot wrap round to a small or
// negative one: anything beyond the largest 32-bit interval (68 years) counts as that.
int PingIntervalOf(const QVariant& value)
{
    constexpr qint64 Longest = std::numeric_limits<qint32>::max();
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double seconds = value.toDouble();
        return seconds >= double(Longest) ? int(Longest) : seconds > 0 ? int(seconds) : 0;
    }
    return int(std::clamp<qint64>(value.toLongLong(), 0, Longest));
}

// How long the device's answer is waited for: 100 ms, 500 ms for a device that may be slow.
int AnswerWaitOf(const QVariant& acceptSlow)
{
    return acceptSlow.toLongLong() > 0 ? 500 : 100;
}

// The claimed device a row of a claim's statement describes.
DueClaims::Device DeviceOf(const DbRows& rows)
{
    return {rows.value(AutoInc).toLongLong(), PingIntervalOf(rows.value(PingInterval)),
        rows.value(IPAddress).toString(), AnswerWaitOf(rows.value(AcceptSlow)),
        rows.value(LastPing).toDouble(), rows.value(PingedAt).toDouble()};
}

// Keys a statement that moves claims names at most.
constexpr qsizetype MovedKeys = 1000;

} // namespace

DueClaims::DueClaims(DbConnection& connection)
    : FConnection(connection)
{
}

int DueClaims::countDue(double passTime)
{
    const SqlStatement count = Inventory::countDueDevices(passTime, FSites);
    DbRows rows = FConnection.run(count.text, count.values);
    return rows.next() ? rows.value(0).toInt() : 0;
}

std::vector<DueClaims::Device> DueClaims::claim(double passTime, int count, double leaseEnd)
{
    return FConnection.dialect() == DbEngine::PostgreSQL ? claimTogether(passTime, count, leaseEnd)
                                                         : selectThenLease(passTime, count, leaseEnd);
}

std::vector<DueClaims::Device> DueClaims::claimTogether(double passTime, int count, double leaseEnd)
{
    const SqlStatement statement = Inventory::claimDueDevices(passTime, FSites, count, leaseEnd);
    std::vector<Device> devices;
    // Outside the writer's transactions: the claim is committed before the first request goes.
    DbRows rows = FConnection.run(statement.text, statement.values);
    while (rows.next()) {
        devices.push_back(DeviceOf(rows));
        FHeld.insert(devices.back().key, {rows.value(NextPing), leaseEnd});
    }
    FEarliestEnd = std::min(FEarliestEnd, leaseEnd);
    return devices;
}

std::vector<DueClaims::Device> DueClaims::selectThenLease(double passTime, int count, double leaseEnd)
{
    // SQLite answers an update with the new values only: the old NextPing, which a release gives
    // back, is read first, under the write lock that keeps other servers out until the commit.
    std::vector<Device> devices;
    QHash<qint64, Held> claimed;
    FConnection.inWriteTransaction(
        [&] {
            const SqlStatement due = Inventory::selectDueBatch(passTime, FSites, count);
            DbRows rows = FConnection.run(due.text, due.values);
            QList<qint64> keys;
            while (rows.next()) {
                devices.push_back(DeviceOf(rows));
                keys << devices.back().key;
                claimed.insert(devices.back().key, {rows.value(NextPing), leaseEnd});
            }
            rows.finish();
            if (keys.isEmpty())
                return;
            const SqlStatement lease = Inventory::leaseDevices(keys, leaseEnd);
            FConnection.execute(lease.text, lease.values);
        },
        QStringLiteral("Claiming %1").arg(Counted(count, QStringLiteral("due device"))));
    FHeld.insert(claimed);
    if (!claimed.isEmpty())
        FEarliestEnd = std::min(FEarliestEnd, leaseEnd);
    return devices;
}

void DueClaims::settle(qint64 key)
{
    FHeld.remove(key);
}

void DueClaims::release()
{
    if (FHeld.isEmpty())
        return;
    // Devices that had the same NextPing (or none) under the same lease go back together. A
    // release that fails leaves them to their leases.
    std::map<std::pair<double, std::optional<double>>, QList<qint64>> groups;
    for (auto it = FHeld.cbegin(); it != FHeld.cend(); ++it) {
        const std::optional<double> wasNext
            = it->wasNext.isNull() ? std::nullopt : std::optional(it->wasNext.toDouble());
        groups[{it->leaseEnd, wasNext}].append(it.key());
    }
    const qsizetype count = FHeld.size();
    forget();
    FConnection.inTransaction(
        [&] {
            for (const auto& [times, keys] : groups)
                move(keys, times.first, times.second ? QVariant(*times.second) : QVariant());
        },
        QStringLiteral("Giving back %1").arg(Counted(count, QStringLiteral("claimed device"))));
}

void DueClaims::renew(double now, qint64 leaseSeconds)
{
    const double soon = AddSeconds(now, RenewBeforeSeconds);
    if (FHeld.isEmpty() || FEarliestEnd > soon)
        return;
    const double leaseEnd = AddSeconds(now, leaseSeconds);
    std::map<double, QList<qint64>> ending;
    qsizetype count = 0;
    for (auto it = FHeld.cbegin(); it != FHeld.cend(); ++it) {
        if (it->leaseEnd <= soon) {
            ending[it->leaseEnd].append(it.key());
            ++count;
        }
    }
    FConnection.inTransaction(
        [&] {
            for (const auto& [end, keys] : ending)
                move(keys, end, leaseEnd);
        },
        QStringLiteral("Renewing the lease of %1").arg(Counted(count, QStringLiteral("claimed device"))));
    // Only now: a renewal that failed leaves the old lease end, which a release still matches.
    for (const auto& [end, keys] : ending) {
        for (const qint64 key : keys)
            FHeld[key].leaseEnd = leaseEnd;
    }
    FEarliestEnd = leaseEnd;
    for (const Held& held : std::as_const(FHeld))
        FEarliestEnd = std::min(FEarliestEnd, held.leaseEnd);
}

void DueClaims::move(const QList<qint64>& keys, double leaseEnd, const QVariant& next)
{
    for (qsizetype from = 0; from < keys.size(); from += MovedKeys) {
        const SqlStatement statement = Inventory::moveClaims(keys.mid(from, MovedKeys), leaseEnd, next);
        FConnection.execute(statement.text, statement.values);
    }
}

void DueClaims::forget()
{
    FHeld.clear();
    FEarliestEnd = std::numeric_limits<double>::infinity();
}
