// ICMPv6 in a small dual-stack network of namespaces: client A, router R, silent host B.
//
//   A a0 fd00:1::1/64 fe80::1 -- r0 fd00:1::2/64 fe80::2 R r1 fd00:2::1/64 -- b0 fd00:2::2/64 B
//        10.250.0.1/30               10.250.0.2/30
//
// R has an unreachable route for fd00:3::/64; fd00:4::/64 loops between R and B until the hop
// limit runs out; B ignores echo requests. All pings run on threads inside A, so nothing leaves
// these namespaces.
#include "platform/icmp/EchoRound.h"
#include "platform/icmp/HostResolver.h"
#include "tests/platform/icmp/PingOutcome.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/PrivateEtcFile.h"

#include <QDeadlineTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

namespace
{

class Ping6Lab : public ::testing::TestWithParam<IcmpSocketKind>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_NAMESPACES();
        A = std::make_unique<NetNamespace>();
        R = std::make_unique<NetNamespace>();
        B = std::make_unique<NetNamespace>();
        // The group range of net.ipv4 governs the ICMPv6 datagram sockets too.
        A->setSysctl(QStringLiteral("net.ipv4.ping_group_range"),
            GetParam() == IcmpSocketKind::Datagram ? QStringLiteral("0 2147483647") : QStringLiteral("1 0"));
        for (const NetNamespace* each : {A.get(), R.get(), B.get()}) {
            // Addresses are usable at once, without duplicate address detection's second.
            each->setSysctl(QStringLiteral("net.ipv6.conf.all.accept_dad"), QStringLiteral("0"));
            each->setSysctl(QStringLiteral("net.ipv6.conf.default.accept_dad"), QStringLiteral("0"));
        }
        for (const NetNamespace* forwarder : {R.get(), B.get()})
            forwarder->setSysctl(QStringLiteral("net.ipv6.conf.all.forwarding"), QStringLiteral("1"));
        B->setSysctl(QStringLiteral("net.ipv6.icmp.echo_ignore_all"), QStringLiteral("1"));

        NetNamespace::link(*A, QStringLiteral("a0"), QStringLiteral("fd00:1::1/64"), *R, QStringLiteral("r0"),
            QStringLiteral("fd00:1::2/64"));
        NetNamespace::link(*R, QStringLiteral("r1"), QStringLiteral("fd00:2::1/64"), *B, QStringLiteral("b0"),
            QStringLiteral("fd00:2::2/64"));
        A->ip(NetNamespace::words("addr add 10.250.0.1/30 dev a0"));
        R->ip(NetNamespace::words("addr add 10.250.0.2/30 dev r0"));
        A->ip(NetNamespace::words("addr add fe80::1/64 dev a0"));
        R->ip(NetNamespace::words("addr add fe80::2/64 dev r0"));
        A->ip(NetNamespace::words("-6 route add default via fd00:1::2"));
        R->ip(NetNamespace::words("-6 route add unreachable fd00:3::/64"));
        R->ip(NetNamespace::words("-6 route add fd00:4::/64 via fd00:2::2"));
        B->ip(NetNamespace::words("-6 route add default via fd00:2::1"));
    }

    void TearDown() override
    {
        A.reset();
        R.reset();
        B.reset();
    }

    std::unique_ptr<NetNamespace> A, R, B;
};

struct Network6Case {
    const char* host;
    int status;
    std::vector<const char*> from; // any of these
};

const Network6Case Cases6[] = {
    {"fd00:1::2", IcmpReply::EchoReply, {"fd00:1::2"}},
    // Upper case and the long form are the same address.
    {"FD00:0001:0000:0000:0000:0000:0000:0002", IcmpReply::EchoReply, {"fd00:1::2"}},
    {"fe80::2%a0", IcmpReply::EchoReply, {"fe80::2%a0"}},
    {"::1", IcmpReply::EchoReply, {"::1"}},
    {"fd00:2::2", IcmpReply::TimedOut, {""}},
    {"fd00:3::1", IcmpReply::DestinationUnreachable, {"fd00:1::2"}},
    {"fd00:4::1", IcmpReply::TimeExceeded, {"fd00:1::2", "fd00:2::1", "fd00:2::2"}},
    // IPv4 beside it on the same sockets' owner.
    {"10.250.0.2", IcmpReply::EchoReply, {"10.250.0.2"}},
};

void expectOutcome6(const Network6Case& c, const IcmpReply& reply)
{
    SCOPED_TRACE(c.host);
    EXPECT_EQ(reply.status, c.status);
    QStringList allowed;
    for (const char* from : c.from)
        allowed << QString::fromLatin1(from);
    EXPECT_TRUE(allowed.contains(reply.fromAddress)) << reply.fromAddress.toStdString();
    if (c.status == IcmpReply::TimedOut)
        EXPECT_GE(reply.roundTripMs, 400);
    else
        EXPECT_LT(reply.roundTripMs, 400);
}

TEST_P(Ping6Lab, EachAnswerGivesItsStatusOneAtATime)
{
    std::vector<PingOutcome> outcomes;
    IcmpSocketKind kind = IcmpSocketKind::None;
    A->run([&] {
        IcmpClient client;
        client.ReceiveTimeout = 400;
        for (const Network6Case& c : Cases6) {
            outcomes.push_back(pingOnce(client, QString::fromLatin1(c.host)));
            if (QString::fromLatin1(c.host).contains(u':'))
                kind = client.socketKind();
        }
    });
    EXPECT_EQ(kind, GetParam());
    for (std::size_t i = 0; i < std::size(Cases6); ++i) {
        ASSERT_EQ(outcomes[i].error, QString()) << Cases6[i].host;
        EXPECT_EQ(outcomes[i].calls, 1);
        expectOutcome6(Cases6[i], outcomes[i].reply);
    }
}

// The parallel round keeps both families in flight at once, each request ending once with its own
// answer.
TEST_P(Ping6Lab, OneRoundServesBothFamilies)
{
    std::map<qint64, std::vector<EchoRound::Outcome>> ended;
    IcmpSocketKind kind = IcmpSocketKind::None;
    A->run([&] {
        EchoRound round(100, 1000, {});
        // Every case several times, interleaved, so that answers of both families cross.
        constexpr int Rounds = 5;
        for (int r = 0; r < Rounds; ++r)
            for (std::size_t i = 0; i < std::size(Cases6); ++i)
                round.add(qint64(r * std::size(Cases6) + i), QString::fromLatin1(Cases6[i].host), 400);
        for (QDeadlineTimer bound(20000); !round.finished() && !bound.hasExpired();)
            for (EchoRound::Outcome& outcome : round.step(10))
                ended[outcome.tag].push_back(std::move(outcome));
        kind = round.socketKind();
    });
    EXPECT_EQ(kind, GetParam());
    ASSERT_EQ(ended.size(), 5 * std::size(Cases6));
    for (const auto& [tag, outcomes] : ended) {
        ASSERT_EQ(outcomes.size(), 1u) << tag;
        ASSERT_EQ(outcomes[0].error, QString());
        expectOutcome6(Cases6[std::size_t(tag) % std::size(Cases6)], outcomes[0].reply);
    }
}

// A name with an address of each family, and names with only one, from a hosts file of the test's
// own: the setting picks the address; a name without one of the family asked for says so.
TEST_P(Ping6Lab, NamesGetTheAddressOfTheFamilyAsked)
{
    struct Case {
        const char* name;
        AddressFamily family;
        const char* address; // "" when it does not resolve
        const char* error;
    };
    const Case cases[] = {
        {"dual", AddressFamily::Any, "fd00:1::2", ""},
        {"dual", AddressFamily::IPv4, "10.250.0.2", ""},
        {"dual", AddressFamily::IPv6, "fd00:1::2", ""},
        {"only4", AddressFamily::Any, "10.250.0.2", ""},
        {"only4", AddressFamily::IPv6, "", "it has only IPv4 addresses"},
        {"only6", AddressFamily::IPv4, "", "it has only IPv6 addresses"},
        {"only6", AddressFamily::IPv6, "fd00:1::2", ""},
    };
    A->run([&] {
        const PrivateEtcFile hosts(QStringLiteral("/etc/hosts"),
            "10.250.0.2 dual only4\nfd00:1::2 dual only6\n::1 localhost\n127.0.0.1 localhost\n");
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " " + addressFamilyName(c.family).toStdString());
            HostResolver resolver(std::chrono::milliseconds(3000), c.family);
            HostResolver::Answer answer;
            for (QDeadlineTimer bound(10000); !bound.hasExpired();) {
                answer = resolver.lookup(QString::fromLatin1(c.name));
                if (answer.state != HostResolver::Answer::Waiting)
                    break;
                QThread::msleep(5);
            }
            if (*c.address) {
                EXPECT_EQ(answer.state, HostResolver::Answer::Resolved) << answer.error.toStdString();
                EXPECT_EQ(answer.address.text(), QString::fromLatin1(c.address));
                IcmpClient client;
                client.Family = c.family;
                client.ReceiveTimeout = 1000;
                const PingOutcome outcome = pingOnce(client, QString::fromLatin1(c.name));
                EXPECT_EQ(outcome.reply.status, IcmpReply::EchoReply) << outcome.error.toStdString();
                EXPECT_EQ(outcome.reply.fromAddress, QString::fromLatin1(c.address));
            } else {
                EXPECT_EQ(answer.state, HostResolver::Answer::Failed);
                EXPECT_TRUE(answer.error.contains(QString::fromLatin1(c.error)))
                    << answer.error.toStdString();
            }
        }
    });
}

INSTANTIATE_TEST_SUITE_P(Sockets, Ping6Lab, ::testing::Values(IcmpSocketKind::Datagram, IcmpSocketKind::Raw),
    [](const auto& info) {
        return std::string(info.param == IcmpSocketKind::Datagram ? "Datagram" : "Raw");
    });

} // namespace
