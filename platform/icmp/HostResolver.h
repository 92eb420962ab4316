#pragma once

#include "platform/icmp/AddressFamily.h"
#include "platform/icmp/PeerAddress.h"

#include <QHash>
#include <QString>

#include <chrono>
#include <deque>
#include <memory>

// Looks up host names without ever holding its caller: each name on a thread of its own, a few
// at a time in the whole process, each answer kept for the resolver's life. A lookup that has no
// answer within the time limit counts as not resolving; once one has timed out, the name server
// is taken to be unreachable and the names still waiting for their turn fail at once instead of
// each waiting for the limit in turn. Addresses, and texts that HostAddress refuses, are answered
// at once and never wait for a name. A lookup still running when its resolver goes ends on its own; a later
// resolver asking the same name waits for that lookup instead of starting another.
class HostResolver
{
public:
    using Clock = std::chrono::steady_clock;

    // Lookups running at once in the process, over all resolvers.
    static constexpr int MostLookups = 8;

    // family: which address a name with both kinds gets.
    explicit HostResolver(std::chrono::milliseconds timeLimit, AddressFamily family = AddressFamily::Any);
    ~HostResolver();
    HostResolver(const HostResolver&) = delete;
    HostResolver& operator=(const HostResolver&) = delete;

    struct Answer {
        enum State { Waiting, Resolved, Failed } state = Waiting;
        PeerAddress address; // when resolved
        QString error; // why not, when failed
    };
    // Starts the lookup of host if it is new and answers what is known of it now. Its time limit
    // counts from when its lookup starts; a name kept waiting for a turn fails after twice the
    // limit.
    Answer lookup(const QString& host);

    struct Running;

private:
    struct Entry {
        std::shared_ptr<Running> running; // null once answered, or while waiting for a turn
        Clock::time_point deadline;
        Answer answer;
    };
    Answer fail(Entry& entry, const QString& name, const QString& why);
    // Gives waiting names a turn while fewer than MostLookups run.
    void startWaiting();

    std::chrono::milliseconds FTimeLimit;
    AddressFamily FFamily;
    QHash<QString, Entry> FEntries;
    std::deque<QString> FWaiting;
    // A lookup of this resolver had no answer in time.
    bool FNameServerSilent = false;
};
