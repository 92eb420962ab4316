#pragma once

#include "platform/db/BatchWriter.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <QMetaObject>

#include <limits>
#include <memory>
#include <optional>
#include <vector>

class DbConnection;
class DbRows;
class DbThread;

// The due devices a server takes for its pass, a batch at a time. A claim moves the NextPing of
// the devices it takes to the end of a short lease and commits at once, so that other servers on
// the same inventory pass them over; the outcome the pass writes sets NextPing from PingInterval.
// A device claimed and never written is due again when its lease ends, or at once when the claim
// is released; a pass that still holds devices when their lease nears its end renews it, so a
// lease ends by itself only when its server has died or lost the database. On PostgreSQL a claim
// can run ahead in a thread on a connection of its own while the pass pings what it has. Failures
// throw DbError.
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
    ~DueClaims();
    DueClaims(const DueClaims&) = delete;
    DueClaims& operator=(const DueClaims&) = delete;

    // The sites whose devices this server pings; empty: every site.
    void setSites(const QStringList& sites) { FSites = sites; }
    QStringList sites() const { return FSites; }

    // How many devices of the sites are due in the pass that started at passTime.
    int countDue(double passTime);
    // Claims up to count devices due in the pass that started at passTime, until leaseEnd;
    // nothing when none is left.
    std::vector<Device> claim(double passTime, int count, double leaseEnd);
    // Starts a claim like claim(): on PostgreSQL it runs in a thread while the caller goes on,
    // elsewhere it runs at takeClaim(). Only when no claim is under way.
    void startClaim(double passTime, int count, double leaseEnd);
    // A claim was started and not taken yet.
    bool claiming() const { return FStarted.has_value(); }
    // takeClaim() would not wait for the database.
    bool claimEnded() const;
    // The devices of the claim started, once it has ended. Throws DbError.
    std::vector<Device> takeClaim();
    // A claim under way is waited for and its devices held without being handed out, so that a
    // release gives them back; one that failed leased nothing. One not sent yet is forgotten.
    void holdClaimUnderWay();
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
    struct Started {
        double passTime = 0;
        int count = 0;
        double leaseEnd = 0;
        bool inThread = false;
    };
    std::vector<Device> claimTogether(double passTime, int count, double leaseEnd);
    // The devices of a claim's rows, and what a release gives them back.
    static void readClaimed(
        DbRows& rows, double leaseEnd, std::vector<Device>& devices, QHash<qint64, Held>& held);
    void hold(const QHash<qint64, Held>& held, double leaseEnd);
    std::vector<Device> selectThenLease(double passTime, int count, double leaseEnd);
    DbConnection& FConnection;
    QMetaObject::Connection FClosing;
    std::optional<Started> FStarted;
    // Claims ahead on PostgreSQL; what its claim found, read once it has ended.
    std::unique_ptr<DbThread> FThread;
    std::vector<Device> FThreadClaimed;
    QHash<qint64, Held> FThreadHeld;
    BatchWriter FLeases;
    BatchWriter FMoves;
    QStringList FSites;
    QHash<qint64, Held> FHeld;
    // No lease of the devices held ends before.
    double FEarliestEnd = std::numeric_limits<double>::infinity();
};
