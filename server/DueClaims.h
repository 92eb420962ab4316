#pragma once

#include "platform/db/BatchWriter.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <limits>
#include <vector>

class DbConnection;

// The due devices a server takes for its pass, a batch at a time. A claim moves the NextPing of
// the devices it takes to the end of a short lease and commits at once, so that other servers on
// the same inventory pass them over; the outcome the pass writes sets NextPing from PingInterval.
// A device claimed and never written is due again when its lease ends, or at once when the claim
// is released; a pass that still holds devices when their lease nears its end renews it, so a
// lease ends by itself only when its server has died or lost the database. Failures throw
// DbError.
class DueClaims
{
public:
    // A claimed device: its key, its interval, its address, how long its answer is waited for,
    // and its stored times of the last answer and the last attempt (0: never).
    struct Device {
        qint64 key = 0;
        int interval = 0;
        QString host;
        int wait = 0;
        double lastPing = 0;
        double pingedAt = 0;
    };

    explicit DueClaims(DbConnection& connection);

    // The sites whose devices this server pings; empty: every site.
    void setSites(const QStringList& sites) { FSites = sites; }
    QStringList sites() const { return FSites; }

    // How many devices of the sites are due in the pass that started at passTime.
    int countDue(double passTime);
    // Claims up to count devices due in the pass that started at passTime, until leaseEnd;
    // nothing when none is left.
    std::vector<Device> claim(double passTime, int count, double leaseEnd);
    // The outcome of the device is in the pass's hands now: it is no longer given back.
    void settle(qint64 key);
    // Gives the claimed devices without an outcome back to whoever comes next: due again at once.
    void release();
    // How long before its end a lease is renewed.
    static constexpr int RenewBeforeSeconds = 15;
    // Renews the leases of the devices held that end within RenewBeforeSeconds of now (a day
    // count): they end leaseSeconds after now.
    void renew(double now, qint64 leaseSeconds);
    // Forgets the claims without giving them back: their leases end by themselves.
    void forget();
    qsizetype held() const { return FHeld.size(); }

private:
    struct Held {
        QVariant wasNext;
        double leaseEnd = 0;
    };
    std::vector<Device> claimTogether(double passTime, int count, double leaseEnd);
    std::vector<Device> selectThenLease(double passTime, int count, double leaseEnd);
    DbConnection& FConnection;
    BatchWriter FLeases;
    BatchWriter FMoves;
    QStringList FSites;
    QHash<qint64, Held> FHeld;
    // No lease of the devices held ends before.
    double FEarliestEnd = std::numeric_limits<double>::infinity();
};
