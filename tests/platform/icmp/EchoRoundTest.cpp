// A round of echo requests under the pressure of a real network, in namespaces of the test's own:
// dead neighbours on a directly attached network hold the send buffer while their link address
// is asked for, and a name server never answers. Live devices are the namespace's loopback.
#include "platform/icmp/EchoRound.h"
#include "tests/support/DeadNeighbours.h"
#include "tests/support/SilentNameServer.h"

#include <QDeadlineTimer>

#include <gtest/gtest.h>

#include <map>

namespace
{

struct RoundResult {
    std::map<qint64, std::vector<EchoRound::Outcome>> ended;
    int slowestRate = 0;
    bool finished = false;
    QString error;
};

// Runs the round to its end within a bound that only catches a hang.
RoundResult runRound(EchoRound& round, int boundMs = 30000)
{
    RoundResult result;
    result.slowestRate = round.rate();
    try {
        // Drives the round as a pass does, step after step with no pause between: its pace is
        // what these tests look at.
        for (QDeadlineTimer bound(boundMs); !round.finished() && !bound.hasExpired();) {
            for (EchoRound::Outcome& outcome : round.step(10))
                result.ended[outcome.tag].push_back(std::move(outcome));
            result.slowestRate = std::min(result.slowestRate, round.rate());
        }
        result.finished = round.finished();
    } catch (const std::exception& error) {
        result.error = QString::fromUtf8(error.what());
    }
    return result;
}

QString liveAddress(int i)
{
    return QStringLiteral("127.0.%1.%2").arg(i / 250).arg(i % 250 + 1);
}

class EchoRoundPressure : public ::testing::TestWithParam<const char*>
{
protected:
    void SetUp() override { SKIP_UNLESS_NAMESPACES(); }
};

// Every tenth device is a dead neighbour; the send buffer has room for a few dozen requests, so
// the kernel refuses sends while the dead ones' address lookups (a sixth of a second here) hold
// it. A refused send is tried again later: every live device answers, no dead one does. With no
// time at all to wait for room, refused requests end as not sent, each once, saying why.
TEST_P(EchoRoundPressure, RefusedSendsAreTriedAgainAndLiveDevicesAnswer)
{
    constexpr int Devices = 1000;
    const DeadNeighbours network(QStringLiteral("10.205"), 50);
    network.here.setSysctl(QStringLiteral("net.ipv4.ping_group_range"), QString::fromLatin1(GetParam()));
    struct Case {
        const char* name;
        std::chrono::milliseconds sendTime;
    };
    for (const Case c : {Case {"waits for room", std::chrono::milliseconds(5000)},
             Case {"no time to wait", std::chrono::milliseconds(0)}}) {
        SCOPED_TRACE(c.name);
        RoundResult result;
        std::vector<bool> dead(Devices);
        network.here.run([&] {
            EchoRound::Limits limits;
            limits.sendTime = c.sendTime;
            limits.sendBufferBytes = 16 * 1024;
            EchoRound round(1000, 5000, limits);
            for (int i = 0; i < Devices; ++i) {
                dead[std::size_t(i)] = i % 10 == 0;
                round.add(i,
                    dead[std::size_t(i)] ? QStringLiteral("10.205.1.%1").arg(i / 10 + 1) : liveAddress(i),
                    dead[std::size_t(i)] ? 100 : 2000);
            }
            result = runRound(round);
        });
        ASSERT_EQ(result.error, QString());
        ASSERT_TRUE(result.finished);
        EXPECT_LT(result.slowestRate, 5000) << "the kernel never pushed back: the test shows nothing";

        int notSent = 0;
        for (int i = 0; i < Devices; ++i) {
            SCOPED_TRACE(i);
            const auto& ends = result.ended[i];
            ASSERT_EQ(ends.size(), 1u);
            const EchoRound::Outcome& outcome = ends.front();
            if (outcome.failure == EchoRound::Failure::NotSent) {
                ++notSent;
                EXPECT_TRUE(outcome.error.contains(QStringLiteral("took no request")))
                    << outcome.error.toStdString();
                continue;
            }
            ASSERT_EQ(outcome.failure, EchoRound::Failure::None) << outcome.error.toStdString();
            EXPECT_EQ(outcome.reply.status == IcmpReply::EchoReply, !dead[std::size_t(i)]);
        }
        if (c.sendTime.count() > 0)
            EXPECT_EQ(notSent, 0);
        else
            EXPECT_GT(notSent, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Sockets, EchoRoundPressure, ::testing::Values("0 2147483647", "1 0"),
    [](const auto& info) { return info.index == 0 ? "Datagram" : "Raw"; });

// Twenty names and a name server that never answers: the addresses go out and answer without
// waiting for any name, and every name ends as not resolved once its own time is up, all of them
// side by side rather than one after the other.
TEST(EchoRoundNames, ASilentNameServerHoldsOnlyItsOwnDevices)
{
    SKIP_UNLESS_NAMESPACES();
    constexpr int Addresses = 200;
    constexpr int Names = 20;
    NetNamespace here;
    RoundResult result;
    std::vector<qint64> order;
    here.run([&] {
        const SilentNameServer silent;
        EchoRound::Limits limits;
        limits.resolveTime = std::chrono::milliseconds(1000);
        EchoRound round(1000, 5000, limits);
        for (int i = 0; i < Names; ++i)
            round.add(Addresses + i, QStringLiteral("device-%1.example.test").arg(i), 100);
        for (int i = 0; i < Addresses; ++i)
            round.add(i, liveAddress(i), 2000);
        // Twenty lookups one after the other would take 20 of the resolver's 20 s.
        result = runRound(round, 15000);
    });
    ASSERT_EQ(result.error, QString());
    ASSERT_TRUE(result.finished) << "the names held the round";
    for (int i = 0; i < Addresses; ++i) {
        ASSERT_EQ(result.ended[i].size(), 1u) << i;
        EXPECT_EQ(result.ended[i].front().reply.status, IcmpReply::EchoReply) << i;
    }
    for (int i = Addresses; i < Addresses + Names; ++i) {
        ASSERT_EQ(result.ended[i].size(), 1u) << i;
        const EchoRound::Outcome& outcome = result.ended[i].front();
        EXPECT_EQ(outcome.failure, EchoRound::Failure::NotResolved);
        EXPECT_TRUE(outcome.error.startsWith(QStringLiteral(
            "Cannot resolve host name \"device-%1.example.test\": no answer from the name server")
                                                 .arg(i - Addresses)))
            << outcome.error.toStdString();
    }
}

} // namespace
