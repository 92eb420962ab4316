#pragma once

#include "platform/icmp/HostResolver.h"
#include "platform/icmp/IcmpBatch.h"
#include "platform/icmp/IcmpReply.h"

#include <QString>

#include <chrono>
#include <deque>
#include <optional>
#include <vector>

// One round of echo requests to many hosts, as a ping pass sends them. Names are looked up beside
// the pinging, so that a slow name server holds only its own devices; requests go at the pace
// asked for, and when the kernel has no room for one (requests to dead neighbours fill the send
// buffer for seconds) the round slows down, reads answers meanwhile and sends it again later,
// speeding up again as the pressure goes. Every request added ends exactly once: answered,
// unanswered, or never sent with the reason.
class EchoRound
{
public:
    using Clock = std::chrono::steady_clock;

    struct Limits {
        // How long a request may wait for the kernel to take it, from its first try.
        std::chrono::milliseconds sendTime {5000};
        // How long a host name may take to resolve.
        std::chrono::milliseconds resolveTime {3000};
        // The socket's send buffer; 0 sizes it for the rate.
        int sendBufferBytes = 0;
        // Which address a host name with both kinds is pinged at.
        AddressFamily family = AddressFamily::Any;
    };

    enum class Failure { None, NotResolved, NotSent };
    struct Outcome {
        qint64 tag = 0;
        // The answer, the ICMP error or the time-out, when the request went out.
        IcmpReply reply;
        Failure failure = Failure::None;
        // Why the request never went out.
        QString error;
    };

    // parallel: requests in flight at most; ratePerSecond: requests sent per second at most.
    EchoRound(int parallel, int ratePerSecond, Limits limits);
    ~EchoRound();
    EchoRound(const EchoRound&) = delete;
    EchoRound& operator=(const EchoRound&) = delete;

    // One echo request to host, answered within timeoutMs. A dotted address never waits for a
    // name; a host name starts its lookup now.
    void add(qint64 tag, const QString& host, int timeoutMs);
    // Every request added has ended.
    bool finished() const;
    // Requests added and not sent yet: looking up their names or waiting for their turn.
    int waiting() const { return int(FReady.size() + FLookingUp.size()); }
    // Sends what the pace allows and waits for answers, until at least one request ended or
    // waitMs passed (or at once when only names are being looked up); returns the requests
    // that ended. Throws IcmpError when the socket fails.
    std::vector<Outcome> step(int waitMs);

    // The answer wait of the next request to go; 0 when none is ready to go.
    int nextTimeoutMs() const;
    // Requests per second the round sends at now: the rate asked for, or less under pressure.
    int rate() const { return int(FRate); }
    IcmpSocketKind socketKind() const { return FBatch.socketKind(); }

private:
    struct Request {
        qint64 tag = 0;
        QString host;
        int timeoutMs = 0;
        PeerAddress address;
        // The first time the kernel had no room for it.
        std::optional<Clock::time_point> firstRefused;
    };
    // Moves looked-up names to the requests ready to go, or ends them.
    void takeLookups();
    // Moves the request to those ready to go, or ends it, once its host's lookup has an answer;
    // false while it is still awaited (the request is left as it was).
    bool placed(Request& request, const HostResolver::Answer& answer);
    // Sends ready requests while the pace allows and the kernel takes them.
    void sendReady();
    void slowDown();
    void speedUp();
    // Longest useful wait for answers within waitMs.
    int collectWaitMs(int waitMs) const;
    void end(const Request& request, Failure failure, const QString& error);

    Limits FLimits;
    IcmpBatch FBatch;
    HostResolver FResolver;
    double FFullRate = 1;
    double FRate = 1;
    std::deque<Request> FReady;
    std::vector<Request> FLookingUp;
    std::vector<Outcome> FEnded;
};
