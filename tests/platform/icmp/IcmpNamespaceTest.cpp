// ICMP in a small network of namespaces: client A, router R, silent host B.
//
//   A a0 10.250.0.1/30 -- r0 10.250.0.2/30 R r1 10.250.0.5/30 -- b0 10.250.0.6/30 B (+ 10.250.0.9/32)
//
// R has an unreachable route for 10.251.0.0/24; 10.252.0.0/24 loops between R and B until the
// TTL runs out; B ignores echo requests. All pings run on threads inside A, so nothing leaves
// these namespaces.
#include "platform/icmp/IcmpBatch.h"
#include "platform/icmp/IcmpPacket.h"
#include "tests/platform/icmp/PingOutcome.h"
#include "tests/support/NetNamespace.h"

#include <QDeadlineTimer>
#include <QTest>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <linux/capability.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <memory>
#include <vector>

namespace
{

// B's address on its link with R. buildLab makes B ignore echo requests, so in the forgery tests
// every answer A gets for this address comes from the Forger's raw sockets in B.
const QString SilentHost = QStringLiteral("10.250.0.6");
// The whole range of group ids, so every group, root's included, may open datagram ICMP sockets in
// the namespace that gets this value.
const QString AllGroups = QStringLiteral("0 2147483647");
// The lower bound is above the upper bound, which makes an empty range: no group may open datagram
// ICMP sockets.
const QString NoGroups = QStringLiteral("1 0");

// Turns the socket kind into a test-name suffix. Any kind other than Datagram, None included, is
// named "Raw".
QString kindName(IcmpSocketKind kind)
{
    return kind == IcmpSocketKind::Datagram ? QStringLiteral("Datagram") : QStringLiteral("Raw");
}

class PingLabTest : public ::testing::Test
{
protected:
    // Subclasses check IsSkipped() after calling this, so a lab is never built when namespaces are
    // not available.
    void SetUp() override { SKIP_UNLESS_NAMESPACES(); }

    // A gets datagram sockets only when its ping_group_range lets root's group in; otherwise
    // the client falls back to a raw socket (the test runs as root).
    void buildLab(IcmpSocketKind kind)
    {
        A = std::make_unique<NetNamespace>();
        R = std::make_unique<NetNamespace>();
        B = std::make_unique<NetNamespace>();
        // Only A opens ICMP sockets, so only A's group range decides between the datagram and the
        // raw socket.
        A->setSysctl(QStringLiteral("net.ipv4.ping_group_range"),
            kind == IcmpSocketKind::Datagram ? AllGroups : NoGroups);
        for (const NetNamespace* forwarder : {R.get(), B.get()}) {
            forwarder->setSysctl(QStringLiteral("net.ipv4.ip_forward"), QStringLiteral("1"));
            // The TTL loop passes A's packets through R from the wrong side.
            forwarder->setSysctl(QStringLiteral("net.ipv4.conf.all.rp_filter"), QStringLiteral("0"));
            forwarder->setSysctl(QStringLiteral("net.ipv4.conf.default.rp_filter"), QStringLiteral("0"));
        }
        // B drops echo requests to its own addresses without answering, but the Forger's raw
        // sockets in B still receive them.
        B->setSysctl(QStringLiteral("net.ipv4.icmp_echo_ignore_all"), QStringLiteral("1"));

        NetNamespace::link(*A, QStringLiteral("a0"), QStringLiteral("10.250.0.1/30"), *R,
            QStringLiteral("r0"), QStringLiteral("10.250.0.2/30"));
        NetNamespace::link(*R, QStringLiteral("r1"), QStringLiteral("10.250.0.5/30"), *B,
            QStringLiteral("b0"), QStringLiteral("10.250.0.6/30"));
        // A second address on b0 that A never pings. The Forger binds its second socket to it to
        // send answers from the wrong source.
        B->ip(NetNamespace::words("addr add 10.250.0.9/32 dev b0"));
        // A's only direct link is its own /30, so every other network goes through R: B's link,
        // B's extra /32, the unreachable net and the looping net.
        for (const char* net : {"10.250.0.4/30", "10.250.0.8/30", "10.251.0.0/24", "10.252.0.0/24"})
            A->ip(NetNamespace::words("route add %1 via 10.250.0.2", net));
        // With this route R answers 10.251.0.x with a destination-unreachable message instead of
        // dropping the packet.
        R->ip(NetNamespace::words("route add unreachable 10.251.0.0/24"));
        R->ip(NetNamespace::words("route add 10.250.0.9/32 via 10.250.0.6"));
        R->ip(NetNamespace::words("route add 10.252.0.0/24 via 10.250.0.6"));
        // Carries B's answers, the forged ones included, back through R to A. It also sends
        // packets of the looping net back to R.
        B->ip(NetNamespace::words("route add default via 10.250.0.5"));
    }

    void TearDown() override
    {
        A.reset();
        R.reset();
        B.reset();
    }

    // These stay null until buildLab runs; a skipped test never fills them.
    std::unique_ptr<NetNamespace> A, R, B;
};

class PingLabModes : public PingLabTest, public ::testing::WithParamInterface<IcmpSocketKind>
{
protected:
    void SetUp() override
    {
        PingLabTest::SetUp();
        // The lab is built only for tests that are not skipped, with the socket kind of this
        // instance.
        if (!IsSkipped())
            buildLab(GetParam());
    }
};

// One ping target with its expected status and the sender addresses that are allowed to answer.
struct NetworkCase {
    const char* host;
    int status;
    std::vector<const char*> from; // any of these
};

TEST_P(PingLabModes, AnswersOfRoutersAndSilenceGiveTheirStatus)
{
    // Time exceeded may come from R, through either of its addresses, or from B, depending on
    // where the TTL runs out. A time-out expects no sender address.
    const NetworkCase cases[] = {
        {"10.250.0.2", IcmpReply::EchoReply, {"10.250.0.2"}},
        {"10.250.0.6", IcmpReply::TimedOut, {""}},
        {"10.251.0.1", IcmpReply::DestinationUnreachable, {"10.250.0.2"}},
        {"10.252.0.1", IcmpReply::TimeExceeded, {"10.250.0.2", "10.250.0.5", "10.250.0.6"}},
    };
    std::vector<PingOutcome> outcomes;
    IcmpSocketKind kind = IcmpSocketKind::None;
    // The outcomes are read only after run returns, once all pings inside A are done.
    A->run([&] {
        IcmpClient client;
        // This 400 is also the lower bound that is later checked for the round-trip time of the
        // timed-out case.
        client.ReceiveTimeout = 400;
        for (const NetworkCase& c : cases)
            outcomes.push_back(pingOnce(client, QString::fromLatin1(c.host)));
        // The kind is read after the pings and checked against the parameter, to show that the
        // group range alone chose the socket.
        kind = client.socketKind();
    });

    EXPECT_EQ(kind, GetParam());
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].host);
        const PingOutcome& outcome = outcomes[i];
        // An ASSERT here, because a failed ping leaves no reply whose fields are worth checking.
        ASSERT_EQ(outcome.error, QString());
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.reply.status, cases[i].status);
        // pingOnce sends sequence 1 by default.
        EXPECT_EQ(outcome.reply.sequence, 1);
        QStringList allowed;
        for (const char* from : cases[i].from)
            allowed << QString::fromLatin1(from);
        EXPECT_TRUE(allowed.contains(outcome.reply.fromAddress)) << outcome.reply.fromAddress.toStdString();
        if (cases[i].status == IcmpReply::TimedOut) {
            EXPECT_GE(outcome.reply.roundTripMs, 400);
        }
    }
}

// Builds answers to the requests that arrive at B from sockets of B's, as another program or a
// late network would.
class Forger
{
public:
    // The sockets are opened while running inside B, so they receive the ICMP traffic that arrives
    // at B, A's echo requests included.
    explicit Forger(const NetNamespace& b)
    {
        b.run([this] {
            FMain = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
            FOther = ::socket(AF_INET, SOCK_RAW | SOCK_CLOEXEC, IPPROTO_ICMP);
            sockaddr_in other {};
            other.sin_family = AF_INET;
            inet_pton(AF_INET, "10.250.0.9", &other.sin_addr);
            // The constructor throws if either socket fails to open or if FOther cannot be bound
            // to B's extra address.
            if (FMain < 0 || FOther < 0
                || ::bind(FOther, reinterpret_cast<sockaddr*>(&other), sizeof other) != 0)
                throw std::runtime_error("cannot open the raw sockets of the forger");
        });
    }
    // Closes both sockets; a socket that never opened is still -1.
    ~Forger()
    {
        ::close(FMain);
        ::close(FOther);
    }

    // The next echo request from A as the whole IP packet; empty when none came in time.
    QByteArray nextRequest()
    {
        // 65536 bytes hold any IPv4 packet, since the total length field tops out at 65535.
        QByteArray buffer(65536, '\0');
        // A single deadline covers every packet that gets skipped, so the whole search ends within
        // 3 s.
        QDeadlineTimer deadline(3000);
        for (;;) {
            pollfd wait {FMain, POLLIN, 0};
            // A time-out or a poll error returns an empty array, and callers assert on that.
            if (::poll(&wait, 1, int(deadline.remainingTime())) <= 0)
                return {};
            sockaddr_in from {};
            socklen_t size = sizeof from;
            const ssize_t n = ::recvfrom(
                FMain, buffer.data(), buffer.size(), 0, reinterpret_cast<sockaddr*>(&from), &size);
            // Raw IPv4 sockets deliver the IP header too. A packet of 20 bytes or fewer, the
            // minimal header, carries no ICMP message.
            if (n <= 20)
                continue;
            // The low nibble of the first byte is the header length in 32-bit words. For example,
            // 0x45 gives 5 × 4 = 20 bytes.
            const int headerSize = (buffer[0] & 0x0f) * 4;
            // Keeps only echo requests sent from A's address and skips every other ICMP message
            // that B sees.
            if (n > headerSize && quint8(buffer[headerSize]) == IcmpPacket::EchoRequestType
                && from.sin_addr.s_addr == inet_addr("10.250.0.1"))
                return buffer.left(n);
        }
    }

    // request turned into its echo reply; change() may alter the ICMP message first.
    static QByteArray echoReply(
        const QByteArray& request, const std::function<void(QByteArray&)>& change = {})
    {
        // Drops the IP header and keeps the ICMP message. Changing only the type leaves the
        // identifier, sequence and data as they were, so the reply matches unless change() alters
        // one of them.
        QByteArray icmp = request.mid((request[0] & 0x0f) * 4);
        icmp[0] = char(IcmpPacket::EchoReplyType);
        if (change)
            change(icmp);
        // The checksum is recomputed after change(), so an altered reply stays valid and differs
        // from a real one only in the altered field.
        return withChecksum(icmp);
    }

    // A destination-unreachable quoting the request; change() may alter the quoted packet.
    static QByteArray unreachable(QByteArray quoted, const std::function<void(QByteArray&)>& change = {})
    {
        if (change)
            change(quoted);
        // A zeroed ICMP header followed by the quoted IP packet. The client finds its request in
        // that quoted packet.
        QByteArray icmp(IcmpPacket::HeaderSize, '\0');
        icmp[0] = char(IcmpPacket::DestinationUnreachableType);
        icmp[1] = 1; // host unreachable
        return withChecksum(icmp + quoted);
    }

    // Sends to A's address, either from FMain, which carries B's address, or from FOther, which is
    // bound to 10.250.0.9. The kernel adds the IP header.
    void send(const QByteArray& icmp, bool fromOtherAddress = false)
    {
        sockaddr_in to {};
        to.sin_family = AF_INET;
        to.sin_addr.s_addr = inet_addr("10.250.0.1");
        ::sendto(fromOtherAddress ? FOther : FMain, icmp.constData(), icmp.size(), 0,
            reinterpret_cast<sockaddr*>(&to), sizeof to);
    }

private:
    // The checksum is summed with its own field zeroed and is then stored high byte first at bytes
    // 2 and 3.
    static QByteArray withChecksum(QByteArray icmp)
    {
        icmp[2] = icmp[3] = 0;
        const quint16 sum
            = IcmpPacket::checksum(reinterpret_cast<const uchar*>(icmp.constData()), icmp.size());
        icmp[2] = char(sum >> 8);
        icmp[3] = char(sum);
        return icmp;
    }

    int FMain = -1;
    int FOther = -1;
};

enum class Forgery {
    Echo,
    OtherData,
    OtherSequence,
    OtherIdentifier,
    OtherSource,
    EarlierRequest,
    ForeignThenEcho,
    UnreachableQuotingRequest,
    UnreachableOtherSequence,
    UnreachableOtherDestination,
};

struct ForgeryCase {
    const char* name;
    Forgery forgery;
    int status;
};

// earlier is the request of the previous case; it is empty only for the first case.
void answer(Forger& forger, Forgery forgery, const QByteArray& request, const QByteArray& earlier)
{
    // The length of the request's IP header, used to find the quoted ICMP fields inside the quoted
    // packet.
    const int ipSize = (request[0] & 0x0f) * 4;
    // Adds one to the low byte of the big-endian 16-bit field that starts at `at`: the identifier
    // at 4 or the sequence at 6. For example, sequence bytes 00 03 become 00 04.
    auto increment = [](QByteArray& bytes, int at) { bytes[at + 1] = char(bytes[at + 1] + 1); };
    switch (forgery) {
    case Forgery::Echo:
        forger.send(Forger::echoReply(request));
        break;
    case Forgery::OtherData:
        // Changes the last data byte, so the identifier and sequence still match but the data does
        // not.
        forger.send(Forger::echoReply(request, [](QByteArray& icmp) { icmp[icmp.size() - 1] = 'x'; }));
        break;
    case Forgery::OtherSequence:
        forger.send(Forger::echoReply(request, [&](QByteArray& icmp) { increment(icmp, 6); }));
        break;
    case Forgery::OtherIdentifier:
        forger.send(Forger::echoReply(request, [&](QByteArray& icmp) { increment(icmp, 4); }));
        break;
    case Forgery::OtherSource:
        forger.send(Forger::echoReply(request), true);
        break;
    case Forgery::EarlierRequest:
        // The reply to the previous request: its sequence belongs to a ping that has already
        // ended.
        forger.send(Forger::echoReply(earlier));
        break;
    case Forgery::ForeignThenEcho:
        // The foreign reply must be skipped while the client keeps waiting for the real one that
        // follows.
        forger.send(Forger::echoReply(request, [](QByteArray& icmp) { icmp[icmp.size() - 1] = 'x'; }));
        forger.send(Forger::echoReply(request));
        break;
    case Forgery::UnreachableQuotingRequest:
        forger.send(Forger::unreachable(request));
        break;
    case Forgery::UnreachableOtherSequence:
        // The quoted request's sequence, at ipSize + 6 inside the quoted packet.
        forger.send(Forger::unreachable(request, [&](QByteArray& quoted) { increment(quoted, ipSize + 6); }));
        break;
    case Forgery::UnreachableOtherDestination:
        forger.send(Forger::unreachable(request, [](QByteArray& quoted) { quoted[19] = 9; }));
        break;
    }
}

// The host B stays silent; what reaches A is only what the forger sends. Only answers that
// carry this very request's identifier, sequence and data from the pinged address count.
TEST_P(PingLabModes, ForeignAndLateAnswersAreNotTakenForOurs)
{
    // The i-th request that the Forger sees gets the i-th forgery, so the order of these cases is
    // the order of the pings.
    const ForgeryCase cases[] = {
        {"echo", Forgery::Echo, IcmpReply::EchoReply},
        {"other data", Forgery::OtherData, IcmpReply::TimedOut},
        {"other sequence", Forgery::OtherSequence, IcmpReply::TimedOut},
        {"other identifier", Forgery::OtherIdentifier, IcmpReply::TimedOut},
        {"other source", Forgery::OtherSource, IcmpReply::TimedOut},
        {"answer to the earlier request", Forgery::EarlierRequest, IcmpReply::TimedOut},
        {"foreign answer, then ours", Forgery::ForeignThenEcho, IcmpReply::EchoReply},
        {"unreachable quoting the request", Forgery::UnreachableQuotingRequest,
            IcmpReply::DestinationUnreachable},
        {"unreachable quoting another sequence", Forgery::UnreachableOtherSequence, IcmpReply::TimedOut},
        {"unreachable quoting another destination", Forgery::UnreachableOtherDestination,
            IcmpReply::TimedOut},
    };
    // One Forger serves both rounds; its sockets stay open throughout.
    Forger forger(*B);
    // The same answers reach the one-at-a-time client and a batch that could keep several
    // requests in flight; it sends one at a time here, so that the forger sees them in order.
    for (const bool batch : {false, true}) {
        SCOPED_TRACE(batch ? "batch" : "client");
        std::vector<PingOutcome> outcomes;
        IcmpSocketKind kind = IcmpSocketKind::None;
        // The pinger runs inside A while this thread answers as the Forger. The future's get()
        // waits for the pinger.
        std::future<void> client = A->start([&] {
            if (!batch) {
                IcmpClient pinger;
                pinger.ReceiveTimeout = 300;
                for (std::size_t i = 0; i < std::size(cases); ++i)
                    outcomes.push_back(pingOnce(pinger, SilentHost));
                kind = pinger.socketKind();
                return;
            }
            IcmpBatch pinger(8, 1000);
            for (std::size_t i = 0; i < std::size(cases); ++i) {
                PingOutcome outcome;
                try {
                    // The index is the tag, so an outcome can be matched to its request.
                    pinger.send(qint64(i), SilentHost, 300);
                    std::vector<IcmpBatch::Outcome> done;
                    (void)QTest::qWaitFor(
                        [&] {
                            done = pinger.collect(50);
                            return !done.empty();
                        },
                        2000);
                    // calls counts every outcome that was collected, so a request that ended twice
                    // shows 2. The reply is kept only when the first outcome has this request's
                    // tag.
                    outcome.calls = int(done.size());
                    if (!done.empty() && done.front().tag == qint64(i))
                        outcome.reply = done.front().reply;
                } catch (const IcmpError& error) {
                    outcome.error = QString::fromUtf8(error.what());
                }
                outcomes.push_back(outcome);
            }
            kind = pinger.socketKind();
        });

        QByteArray earlier;
        for (const ForgeryCase& c : cases) {
            const QByteArray request = forger.nextRequest();
            ASSERT_FALSE(request.isEmpty()) << "no request for " << c.name;
            answer(forger, c.forgery, request, earlier);
            earlier = request;
        }
        // Waits for the pinger thread and rethrows anything it threw.
        client.get();

        EXPECT_EQ(kind, GetParam());
        ASSERT_EQ(outcomes.size(), std::size(cases));
        for (std::size_t i = 0; i < std::size(cases); ++i) {
            SCOPED_TRACE(cases[i].name);
            EXPECT_EQ(outcomes[i].error, QString());
            EXPECT_EQ(outcomes[i].calls, 1);
            EXPECT_EQ(outcomes[i].reply.status, cases[i].status);
        }
    }
}

// Several requests in flight, answered in another order than they went, one of them after its
// time-out: each request ends once, with its own answer; the late one with none.
TEST_P(PingLabModes, BatchTakesAnswersInAnyOrderAndLateOnesAsNone)
{
    constexpr int Requests = 4;
    // The index of the request with the short time-out, whose answer is held back until it has
    // ended.
    constexpr int Late = 3;
    Forger forger(*B);
    std::vector<IcmpBatch::Outcome> done;
    // Atomic because the pinger thread sets it while this thread polls it.
    std::atomic<bool> lateEnded = false;
    QString error;
    std::future<void> client = A->start([&] {
        try {
            IcmpBatch pinger(Requests, 1000);
            for (int i = 0; i < Requests; ++i) {
                (void)QTest::qWaitFor(
                    [&] {
                        // While the batch may not send, collecting for as long as the rate limit
                        // asks lets time pass and gathers any outcomes.
                        if (!pinger.canSend())
                            pinger.collect(pinger.msUntilRateAllows());
                        return pinger.canSend();
                    },
                    2000);
                // Request 3 gets 150 instead of 2000, so it ends unanswered while the Forger holds
                // back its answer.
                pinger.send(i, SilentHost, i == Late ? 150 : 2000);
            }
            (void)QTest::qWaitFor(
                [&] {
                    for (IcmpBatch::Outcome& outcome : pinger.collect(50)) {
                        lateEnded = lateEnded || outcome.tag == Late;
                        done.push_back(std::move(outcome));
                    }
                    // The loop ends once no request is in flight, or after 5 s.
                    return pinger.inFlight() == 0;
                },
                5000);
        } catch (const IcmpError& e) {
            error = QString::fromUtf8(e.what());
        }
    });
    std::vector<QByteArray> requests;
    for (int i = 0; i < Requests; ++i) {
        requests.push_back(forger.nextRequest());
        ASSERT_FALSE(requests.back().isEmpty()) << "no request " << i;
    }
    // Answers requests 2, 0 and 1 in that order, unlike the order in which they were sent.
    for (int i : {2, 0, 1})
        forger.send(Forger::echoReply(requests[std::size_t(i)]));
    // The last answer only once its request has been given up.
    (void)QTest::qWaitFor([&] { return bool(lateEnded); }, 5000);
    // This answer comes after its request has ended. It must not end that request a second time or
    // be taken for another request.
    forger.send(Forger::echoReply(requests[Late]));
    client.get();

    ASSERT_EQ(error, QString());
    ASSERT_EQ(done.size(), std::size_t(Requests));
    // Counts the outcomes for each tag; each tag must end exactly once.
    std::vector<int> ends(Requests, 0);
    for (const IcmpBatch::Outcome& outcome : done) {
        SCOPED_TRACE(outcome.tag);
        ++ends[std::size_t(outcome.tag)];
        EXPECT_EQ(outcome.reply.status, outcome.tag == Late ? IcmpReply::TimedOut : IcmpReply::EchoReply);
    }
    EXPECT_EQ(ends, std::vector<int>(Requests, 1));
    // In the order of the answers, not of the requests.
    std::vector<qint64> answered;
    for (const IcmpBatch::Outcome& outcome : done) {
        if (outcome.tag != Late)
            answered.push_back(outcome.tag);
    }
    EXPECT_EQ(answered, std::vector<qint64>({2, 0, 1}));
}

INSTANTIATE_TEST_SUITE_P(Sockets, PingLabModes,
    ::testing::Values(IcmpSocketKind::Datagram, IcmpSocketKind::Raw),
    [](const auto& info) { return kindName(info.param).toStdString(); });

// Names are looked up from inside A, which has no route to any name server: the lookup fails at
// once and no query leaves the namespaces.
TEST_F(PingLabTest, NamesThatDoNotResolveRaiseWithoutReply)
{
    // The group range does not matter here, because no request is ever sent.
    buildLab(IcmpSocketKind::Raw);
    const QString hosts[] = {QStringLiteral("no-such-host.invalid"), QString()};
    std::vector<PingOutcome> outcomes;
    A->run([&] {
        IcmpClient client;
        client.ReceiveTimeout = 200;
        for (const QString& host : hosts)
            outcomes.push_back(pingOnce(client, host));
    });
    for (std::size_t i = 0; i < std::size(hosts); ++i) {
        SCOPED_TRACE(hosts[i].toStdString());
        // A name that does not resolve gives no OnReply call, only the error text.
        EXPECT_EQ(outcomes[i].calls, 0);
        EXPECT_TRUE(
            outcomes[i].error.startsWith(QStringLiteral("Cannot resolve host name \"%1\": ").arg(hosts[i])))
            << outcomes[i].error.toStdString();
    }
}

// Takes CAP_NET_RAW out of the calling thread's effective set, as for an ordinary user.
void dropNetRaw()
{
    // capget and capset with pid 0 act on the calling thread. Version 3 uses two 32-bit data
    // words.
    __user_cap_header_struct header {_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        throw std::runtime_error("capget failed");
    // Only the effective bit is cleared; the permitted set keeps CAP_NET_RAW.
    data[CAP_TO_INDEX(CAP_NET_RAW)].effective &= ~CAP_TO_MASK(CAP_NET_RAW);
    if (::syscall(SYS_capset, &header, data) != 0)
        throw std::runtime_error("capset failed");
}

TEST_F(PingLabTest, WithoutRawCapabilityOnlyTheGroupRangeAllowsPinging)
{
    struct Case {
        QString groupRange;
        IcmpSocketKind kind;
    };
    const Case cases[] = {{AllGroups, IcmpSocketKind::Datagram}, {NoGroups, IcmpSocketKind::None}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.groupRange.toStdString());
        // A fresh namespace for each case, with no links to other namespaces.
        NetNamespace lonely;
        lonely.setSysctl(QStringLiteral("net.ipv4.ping_group_range"), c.groupRange);
        PingOutcome outcome;
        IcmpSocketKind kind = IcmpSocketKind::None;
        // Capabilities belong to each thread, so the drop affects only the thread that runs inside
        // this namespace.
        lonely.run([&] {
            dropNetRaw();
            IcmpClient client;
            client.ReceiveTimeout = 1000;
            outcome = pingOnce(client, QStringLiteral("127.0.0.1"));
            kind = client.socketKind();
        });
        EXPECT_EQ(kind, c.kind);
        if (c.kind == IcmpSocketKind::Datagram) {
            EXPECT_EQ(outcome.error, QString());
            EXPECT_EQ(outcome.calls, 1);
            EXPECT_EQ(outcome.reply.status, IcmpReply::EchoReply);
        } else {
            // Without a socket there is no reply, and the error text must name both ways to allow
            // pinging.
            EXPECT_EQ(outcome.calls, 0);
            EXPECT_TRUE(outcome.error.contains(
                QStringLiteral("sysctl -w net.ipv4.ping_group_range=\"0 2147483647\"")))
                << outcome.error.toStdString();
            EXPECT_TRUE(outcome.error.contains(QStringLiteral("setcap cap_net_raw+ep /")))
                << outcome.error.toStdString();
        }
    }
}

} // namespace
