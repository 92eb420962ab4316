/*
 * Holds one snapshot of the PingServers rows together with a silence threshold derived from the
 * shortest ping interval, and answers every question about liveness from that pair. silent is the
 * single test: the counts, the state word, the summary and both digest comparisons all go through
 * it. A stopped server is never silent, and the digest comparisons look only at servers that are
 * both pinging and not silent.
 */
#include "inventory/ServerRoll.h"

#include "text/Counted.h"

#include <algorithm>
#include <optional>

ServerRoll::ServerRoll(QList<PingServers::Server> servers, int shortestInterval)
    : FServers(std::move(servers))
    , FSilentAfter(std::max<qint64>(LeastSilenceSeconds, 3 * qint64(shortestInterval)))
{
}

ServerRoll ServerRoll::read(DbConnection& connection)
{
    // With no table the roll is the default one: empty, with the 120-second threshold.
    if (!PingServers::exists(connection))
        return {};
    QList<PingServers::Server> servers = PingServers::read(connection);
    return {std::move(servers), PingServers::shortestInterval(connection)};
}

bool ServerRoll::silent(const PingServers::Server& server, const QDateTime& now) const
{
    if (!server.pinging)
        return false;
    // A server that has not ended its first pass yet is judged from its start.
    const QDateTime last = server.pass.ended.isValid() ? server.pass.ended : server.started;
    // The comparison is strictly greater, so with a threshold of 180 a pass 180 seconds ago still
    // counts as live. A server with neither time valid is counted as silent.
    return !last.isValid() || last.secsTo(now) > FSilentAfter;
}

int ServerRoll::silentCount(const QDateTime& now) const
{
    return int(std::count_if(FServers.cbegin(), FServers.cend(),
        [&](const PingServers::Server& server) { return silent(server, now); }));
}

QList<PingServers::Server> ServerRoll::alertsDifferingFrom(const QString& key, const QDateTime& now) const
{
    const auto self = std::find_if(FServers.cbegin(), FServers.cend(),
        [&](const PingServers::Server& server) { return server.key == key; });
    QList<PingServers::Server> differing;
    // An unknown key has no digest to compare with, so nothing is reported as differing.
    if (self == FServers.cend())
        return differing;
    for (const PingServers::Server& other : FServers) {
        if (other.key != key && other.pinging && !silent(other, now)
            && other.alertsDigest != self->alertsDigest)
            differing << other;
    }
    return differing;
}

bool ServerRoll::alertsDiffer(const QDateTime& now) const
{
    std::optional<QString> first;
    for (const PingServers::Server& server : FServers) {
        if (!server.pinging || silent(server, now))
            continue;
        // The first live server's digest is the reference; with fewer than two live servers the
        // answer is false.
        if (!first)
            first = server.alertsDigest;
        else if (server.alertsDigest != *first)
            return true;
    }
    return false;
}

QString ServerRoll::describe(const PingServers::Server& server)
{
    const QString sites = server.sites.isEmpty()
        ? QStringLiteral("every site")
        : (server.sites.size() == 1 ? QStringLiteral("site ") : QStringLiteral("sites "))
            + server.sites.join(QStringLiteral(", "));
    return QStringLiteral("%1 (%2; process %3)").arg(server.host, sites).arg(server.processId);
}

QString ServerRoll::stateOf(const PingServers::Server& server, const QDateTime& now) const
{
    if (!server.pinging)
        return QStringLiteral("stopped");
    return silent(server, now) ? QStringLiteral("silent") : QStringLiteral("pinging");
}

QString ServerRoll::summary(const QDateTime& now) const
{
    if (FServers.isEmpty())
        return {};
    const int silentOnes = silentCount(now);
    // The silent part is added only when at least one server is silent.
    return counted(FServers.size(), QStringLiteral("ping server"))
        + (silentOnes > 0 ? QStringLiteral(", %1 silent").arg(silentOnes) : QString());
}
