#include "bench/pulsar/EchoLimit.h"

#include "inventory/DayCount.h"
#include "platform/db/BatchWriter.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/PreparedStatement.h"
#include "platform/icmp/IcmpClient.h"
#include "platform/icmp/IcmpError.h"
#include "platform/icmp/IcmpSocket.h"

#include <QElapsedTimer>
#include <QRandomGenerator>

#include <poll.h>

#include <cerrno>
#include <vector>

namespace EchoLimit
{

namespace
{

constexpr int ReceiveBufferBytes = 4 * 1024 * 1024;
constexpr int ReadsPerWake = 4096;
// No answer at all for this long: the rest are not coming.
constexpr int GiveUpMs = 100;
const QString Host = QStringLiteral("the benchmark's devices");

std::vector<PeerAddress> resolve(const QStringList& addresses)
{
    std::vector<PeerAddress> targets;
    targets.reserve(std::size_t(addresses.size()));
    for (const QString& address : addresses)
        targets.push_back(IcmpClient::resolveHost(address));
    return targets;
}

// Requests in flight, by sequence number (the index of the target modulo 65536).
class InFlight
{
public:
    explicit InFlight(quint16 identifier)
        : FIdentifier(identifier)
        , FRequests(65536)
        , FWaiting(65536, false)
    {
    }
    IcmpPacket::Request& add(std::size_t index, const PeerAddress& target)
    {
        IcmpPacket::Request& request = FRequests[index & 0xFFFF];
        request = {target, FIdentifier, quint16(index), IcmpPacket::token(index) + ' '};
        FWaiting[request.sequence] = true;
        ++FCount;
        return request;
    }
    void setIdentifier(quint16 identifier) { FIdentifier = identifier; }
    const IcmpPacket::Request* find(IcmpPacket::Key key) const
    {
        return key.identifier == FIdentifier && FWaiting[key.sequence] ? &FRequests[key.sequence] : nullptr;
    }
    // False for a second answer to the same request.
    bool answered(quint16 sequence)
    {
        if (!FWaiting[sequence])
            return false;
        FWaiting[sequence] = false;
        --FCount;
        return true;
    }
    int count() const { return FCount; }

private:
    quint16 FIdentifier;
    std::vector<IcmpPacket::Request> FRequests;
    std::vector<bool> FWaiting;
    int FCount = 0;
};

// Waits for the socket to have something to read; false when nothing came within GiveUpMs.
bool waitReadable(int descriptor)
{
    pollfd wait {descriptor, POLLIN, 0};
    int ready;
    do
        ready = ::poll(&wait, 1, GiveUpMs);
    while (ready < 0 && errno == EINTR);
    return ready > 0;
}

// The bare loop: returns how many answered. Throws IcmpError.
int echoLoop(const std::vector<PeerAddress>& targets)
{
    // One family per list: the benchmark's lists are all IPv4 or all IPv6.
    const std::unique_ptr<IcmpSocket> socket
        = IcmpSocket::Open(targets.empty() ? AF_INET : targets.front().family());
    socket->setReceiveBuffer(ReceiveBufferBytes);
    const quint16 requested = quint16(QRandomGenerator::system()->generate());
    InFlight inFlight(requested);
    const IcmpSocket::Lookup lookup = [&inFlight](IcmpPacket::Key key) { return inFlight.find(key); };
    std::size_t next = 0;
    int answered = 0;
    while (next < targets.size() || inFlight.count() > 0) {
        for (; next < targets.size() && inFlight.count() < Window; ++next) {
            IcmpPacket::Request& request = inFlight.add(next, targets[next]);
            socket->send(request, Host);
            // On a datagram socket the kernel puts its own identifier into the request.
            inFlight.setIdentifier(socket->answerIdentifier(requested, Host));
            request.identifier = socket->answerIdentifier(requested, Host);
        }
        if (!waitReadable(socket->descriptor()))
            break;
        for (const IcmpSocket::Match& match : socket->readMatching(lookup, Host, ReadsPerWake)) {
            if (inFlight.answered(match.request->sequence))
                ++answered;
        }
    }
    return answered;
}

std::vector<qint64> keysOf(DbConnection& db)
{
    std::vector<qint64> keys;
    DbRows query = db.run(QStringLiteral("select AutoInc from AssetList order by AutoInc"));
    while (query.next())
        keys.push_back(query.value(0).toLongLong());
    return keys;
}

// One prepared update per row, one transaction; on PostgreSQL, where a statement a row costs a
// round trip a row, the engine's best form instead: the rows as arrays through the batch writer.
void updateAll(DbConnection& db, const std::vector<qint64>& keys)
{
    const double now = nowDayCount();
    const double next = now + 60.0 / 86400.0;
    if (db.engine() == DbEngine::PostgreSQL) {
        BatchWriter rows(db,
            {QStringLiteral("AssetList"), BatchTable::Mode::Update, {QStringLiteral("AutoInc")},
                {{QStringLiteral("PingedAt")}, {QStringLiteral("LastPing")}, {QStringLiteral("NextPing")}}},
            QStringLiteral("The benchmark's updates"));
        for (const qint64 key : keys)
            rows.add({key, now, now, next});
        rows.write();
        return;
    }
    db.inTransaction(
        [&] {
            // The pass time goes into PingedAt and LastPing: AssetList has no column of its own for it.
            PreparedStatement update(db,
                QStringLiteral(
                    "update AssetList set PingedAt = ?, LastPing = ?, NextPing = ? where AutoInc = ?"));
            for (const qint64 key : keys)
                update.execute({now, now, next, key}, QStringLiteral("The update of a row"));
        },
        QStringLiteral("the benchmark's updates"));
}

} // namespace

Result echoOnly(const QStringList& addresses)
{
    Result result;
    try {
        const std::vector<PeerAddress> targets = resolve(addresses);
        QElapsedTimer timer;
        timer.start();
        result.answered = echoLoop(targets);
        result.ms = timer.elapsed();
    } catch (const std::exception& error) {
        result.problem = QString::fromUtf8(error.what());
    }
    return result;
}

Result echoAndUpdate(const QStringList& addresses, const QString& connectionString)
{
    Result result;
    try {
        const std::vector<PeerAddress> targets = resolve(addresses);
        DbConnection db;
        db.setConnectionString(connectionString);
        db.open();
        const std::vector<qint64> keys = keysOf(db);
        QElapsedTimer timer;
        timer.start();
        result.answered = echoLoop(targets);
        updateAll(db, keys);
        result.ms = timer.elapsed();
    } catch (const std::exception& error) {
        result.problem = QString::fromUtf8(error.what());
    }
    return result;
}

} // namespace EchoLimit
