#include "server/DueClaims.h"

#include "text/Counted.h"
#include "inventory/DayCount.h"
#include "inventory/Inventory.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbThread.h"

#include <algorithm>
#include <limits>
#include <map>

namespace
{

// The columns of a claim's rows, in the order the statements give them.
enum Column { AutoInc, IPAddress, AcceptSlow, PingedAt, LastPing, NextPing, PingInterval };

// PingInterval in seconds, read in 64 bits so that a huge value cannot wrap round to a small or
// negative one: anything beyond the largest 32-bit interval (68 years) counts as that.
int pingIntervalOf(const QVariant& value)
{
    constexpr qint64 Longest = std::numeric_limits<qint32>::max();
    if (value.metaType().id() == QMetaType::Double || value.metaType().id() == QMetaType::Float) {
        const double seconds = value.toDouble();
        return seconds >= double(Longest) ? int(Longest) : seconds > 0 ? int(seconds) : 0;
    }
    return int(std::clamp<qint64>(value.toLongLong(), 0, Longest));
}

// How long the device's answer is waited for: 100 ms, 500 ms for a device that may be slow.
int answerWaitOf(const QVariant& acceptSlow)
{
    return acceptSlow.toLongLong() > 0 ? 500 : 100;
}

// The claimed device a row of a claim's statement describes.
DueClaims::Device deviceOf(const DbRows& rows)
{
    return {rows.value(AutoInc).toLongLong(), pingIntervalOf(rows.value(PingInterval)),
        rows.value(IPAddress).toString(), answerWaitOf(rows.value(AcceptSlow)),
        rows.value(LastPing).toDouble(), rows.value(PingedAt).toDouble()};
}

} // namespace

DueClaims::DueClaims(DbConnection& connection)
    : FConnection(connection)
    , FLeases(connection, Inventory::leases(), QStringLiteral("Leasing the claimed devices"))
    , FMoves(connection, Inventory::claimMoves(), QStringLiteral("Moving the leases of claimed devices"))
{
    // The claiming thread's connection goes with the server's own.
    FClosing = QObject::connect(&FConnection, &DbConnection::aboutToClose, &FConnection, [this] {
        if (FThread)
            FThread->closeConnection();
    });
}

DueClaims::~DueClaims()
{
    QObject::disconnect(FClosing);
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
    QHash<qint64, Held> held;
    // Outside the writer's transactions: the claim is committed before the first request goes.
    DbRows rows = FConnection.run(statement.text, statement.values);
    readClaimed(rows, leaseEnd, devices, held);
    hold(held, leaseEnd);
    return devices;
}

void DueClaims::readClaimed(DbRows& rows, double leaseEnd, std::vector<Device>& devices, QHash<qint64, Held>& held)
{
    while (rows.next()) {
        devices.push_back(deviceOf(rows));
        held.insert(devices.back().key, {rows.value(NextPing), leaseEnd});
    }
}

void DueClaims::hold(const QHash<qint64, Held>& held, double leaseEnd)
{
    FHeld.insert(held);
    if (!held.isEmpty())
        FEarliestEnd = std::min(FEarliestEnd, leaseEnd);
}

void DueClaims::startClaim(double passTime, int count, double leaseEnd)
{
    Q_ASSERT(!FStarted);
    FStarted = Started {passTime, count, leaseEnd, FConnection.engine() == DbEngine::PostgreSQL};
    if (!FStarted->inThread)
        return;
    if (!FThread)
        FThread = std::make_unique<DbThread>();
    // The job may run twice: it starts its results afresh.
    FThread->send(FConnection,
        [this, statement = Inventory::claimDueDevices(passTime, FSites, count, leaseEnd),
            leaseEnd](DbThread::Context& context) {
            FThreadClaimed.clear();
            FThreadHeld.clear();
            DbRows rows = context.connection.run(statement.text, statement.values);
            readClaimed(rows, leaseEnd, FThreadClaimed, FThreadHeld);
        });
}

bool DueClaims::claimEnded() const
{
    return !FStarted || !FStarted->inThread || FThread->free();
}

std::vector<DueClaims::Device> DueClaims::takeClaim()
{
    if (!FStarted)
        return {};
    const Started started = *std::exchange(FStarted, std::nullopt);
    if (!started.inThread)
        return claim(started.passTime, started.count, started.leaseEnd);
    try {
        FThread->wait();
    } catch (...) {
        FThread->drop();
        throw;
    }
    hold(FThreadHeld, started.leaseEnd);
    FThreadHeld.clear();
    return std::exchange(FThreadClaimed, {});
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
            QVariantList keys;
            while (rows.next()) {
                devices.push_back(deviceOf(rows));
                keys << devices.back().key;
                claimed.insert(devices.back().key, {rows.value(NextPing), leaseEnd});
            }
            rows.finish();
            if (keys.isEmpty())
                return;
            FLeases.discard();
            FLeases.addSame({leaseEnd}, keys);
            FLeases.write();
        },
        QStringLiteral("Claiming %1").arg(counted(count, QStringLiteral("due device"))));
    FHeld.insert(claimed);
    if (!claimed.isEmpty())
        FEarliestEnd = std::min(FEarliestEnd, leaseEnd);
    return devices;
}

void DueClaims::holdClaimUnderWay()
{
    if (FStarted && !FStarted->inThread)
        FStarted.reset();
    try {
        takeClaim();
    } catch (const DbError&) {
    }
}

void DueClaims::settle(qint64 key)
{
    FHeld.remove(key);
}

void DueClaims::release()
{
    holdClaimUnderWay();
    if (FHeld.isEmpty())
        return;
    // Each device goes back to the NextPing it had, if its lease is still the one it got here.
    // A release that fails leaves them to their leases.
    FMoves.discard();
    for (auto it = FHeld.cbegin(); it != FHeld.cend(); ++it)
        FMoves.add({it->leaseEnd, it.key(),
            it->wasNext.isNull() ? QVariant(QMetaType::fromType<double>())
                                 : QVariant(it->wasNext.toDouble())});
    forget();
    FMoves.write();
}

void DueClaims::renew(double now, qint64 leaseSeconds)
{
    const double soon = addSeconds(now, RenewBeforeSeconds);
    if (FHeld.isEmpty() || FEarliestEnd > soon)
        return;
    const double leaseEnd = addSeconds(now, leaseSeconds);
    std::map<double, QVariantList> ending;
    for (auto it = FHeld.cbegin(); it != FHeld.cend(); ++it) {
        if (it->leaseEnd <= soon)
            ending[it->leaseEnd].append(it.key());
    }
    // Devices under the same lease get the new one together.
    FMoves.discard();
    for (const auto& [end, keys] : ending)
        FMoves.addSame({end, leaseEnd}, keys);
    FMoves.write();
    // Only now: a renewal that failed leaves the old lease end, which a release still matches.
    for (const auto& [end, keys] : ending) {
        for (const QVariant& key : keys)
            FHeld[key.toLongLong()].leaseEnd = leaseEnd;
    }
    FEarliestEnd = leaseEnd;
    for (const Held& held : std::as_const(FHeld))
        FEarliestEnd = std::min(FEarliestEnd, held.leaseEnd);
}

void DueClaims::forget()
{
    // A claim under way cannot be called back: its devices' leases end by themselves.
    if (FStarted && FThread)
        FThread->drop();
    FStarted.reset();
    FHeld.clear();
    FEarliestEnd = std::numeric_limits<double>::infinity();
}
