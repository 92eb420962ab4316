// Echo over the host's loopback with whichever socket the host allows.
#include "platform/icmp/IcmpBatch.h"
#include "tests/platform/icmp/PingOutcome.h"

#include <QDeadlineTimer>
#include <QTest>

#include <atomic>
#include <thread>

#include <gtest/gtest.h>

namespace
{

struct LoopbackCase {
    const char* host;
    QByteArray data;
    quint16 sequence;
    const char* from;
};

TEST(IcmpLoopback, EchoRepliesComeBackOnceWithTheirSequence)
{
    const LoopbackCase cases[] = {
        {"127.0.0.1", " ", 1, "127.0.0.1"},
        {"127.0.0.2", " ", 65535, "127.0.0.2"},
        {"127.0.0.1", "", 0, "127.0.0.1"},
        {"127.0.0.3", QByteArray(1400, 'x'), 7, "127.0.0.3"},
        // A line taken from a note keeps its line end.
        {" 127.0.0.2\r\n", " ", 1, "127.0.0.2"},
    };
    IcmpClient client;
    client.ReceiveTimeout = 2000;
    for (const LoopbackCase& c : cases) {
        SCOPED_TRACE(c.host);
        const PingOutcome outcome = pingOnce(client, QString::fromLatin1(c.host), c.data, c.sequence);
        if (outcome.error.contains(QStringLiteral("ping_group_range")))
            GTEST_SKIP() << "no ICMP socket for this user: " << outcome.error.toStdString();
        ASSERT_EQ(outcome.error, QString());
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.reply.status, IcmpReply::EchoReply);
        EXPECT_EQ(outcome.reply.fromAddress, QString::fromLatin1(c.from));
        EXPECT_EQ(outcome.reply.sequence, c.sequence);
        EXPECT_GE(outcome.reply.roundTripMs, 0);
        EXPECT_LT(outcome.reply.roundTripMs, client.ReceiveTimeout);
    }
    EXPECT_NE(client.socketKind(), IcmpSocketKind::None);
}

// Hundreds of requests in flight at once, while another pinger on a socket of its own asks the
// same addresses: every request of the batch ends exactly once, answered, and the other pinger's
// answers go to it and not to the batch.
TEST(IcmpLoopback, BatchAnswersEachRequestOnceBesideAnotherPinger)
{
    constexpr int Devices = 600;
    std::atomic<bool> done = false;
    std::vector<PingOutcome> other;
    std::thread neighbour([&] {
        IcmpClient client;
        client.ReceiveTimeout = 2000;
        for (quint16 sequence = 1; !done && sequence < 2000; ++sequence)
            other.push_back(
                pingOnce(client, QStringLiteral("127.0.0.%1").arg(1 + sequence % 250), " ", sequence));
    });

    IcmpBatch batch(200, 5000);
    std::vector<int> ends(Devices, 0);
    std::vector<int> answered(Devices, 0);
    QString error;
    int next = 0;
    // Drives the batch as a pass does, with no pause between steps, so that hundreds are in flight.
    for (QDeadlineTimer limit(20000); (next < Devices || batch.inFlight() > 0) && !limit.hasExpired();) {
        try {
            for (; next < Devices && batch.canSend(); ++next)
                batch.send(next,
                    QStringLiteral("127.%1.%2.%3")
                        .arg(next / 62500)
                        .arg(next / 250 % 250)
                        .arg(1 + next % 250),
                    1000);
            for (const IcmpBatch::Outcome& outcome : batch.collect(5)) {
                ++ends[std::size_t(outcome.tag)];
                answered[std::size_t(outcome.tag)] += outcome.reply.status == IcmpReply::EchoReply;
            }
        } catch (const IcmpError& e) {
            error = QString::fromUtf8(e.what());
            break;
        }
    }
    done = true;
    neighbour.join();
    if (error.contains(QStringLiteral("ping_group_range")))
        GTEST_SKIP() << "no ICMP socket for this user: " << error.toStdString();
    ASSERT_EQ(error, QString());
    EXPECT_EQ(std::count(ends.begin(), ends.end(), 1), Devices);
    EXPECT_EQ(std::count(answered.begin(), answered.end(), 1), Devices);
    ASSERT_FALSE(other.empty());
    for (const PingOutcome& outcome : other) {
        EXPECT_EQ(outcome.calls, 1);
        EXPECT_EQ(outcome.reply.status, IcmpReply::EchoReply) << outcome.error.toStdString();
    }
}

// The batch's caller may be busy (a commit, a slow disk) while answers wait in the socket: an
// answer that came within its time-out is an answer however late it is read, and one that came
// after it is none.
TEST(IcmpLoopback, BatchJudgesAnswersByWhenTheyCameNotWhenRead)
{
    IcmpBatch batch(10, 1000);
    try {
        // The kernel starts stamping received packets a moment after the first socket asks
        // for it (later on a loaded machine); until then an answer counts from when it is read.
        // So one answer first, then tries until reading by arrival wins (bounded).
        batch.send(0, QStringLiteral("127.0.0.1"), 1000);
        (void)QTest::qWaitFor(
            [&] {
                batch.collect(100);
                return batch.inFlight() == 0;
            },
            2000);
        std::vector<IcmpBatch::Outcome> outcomes;
        int attempt = 0;
        (void)QTest::qWaitFor(
            [&] {
                batch.send(++attempt, QStringLiteral("127.0.0.1"), 100);
                // The caller busy past the time-out: this sleep is the case under test, not a wait.
                std::this_thread::sleep_for(std::chrono::milliseconds(300));
                // The time-out has passed, so the request has ended either way.
                outcomes = batch.collect(0);
                return outcomes.size() != 1 || outcomes[0].reply.status == IcmpReply::EchoReply;
            },
            10000);
        ASSERT_EQ(outcomes.size(), 1u);
        EXPECT_EQ(outcomes[0].reply.status, IcmpReply::EchoReply);
        EXPECT_EQ(outcomes[0].reply.fromAddress, QStringLiteral("127.0.0.1"));
        EXPECT_LT(outcomes[0].reply.roundTripMs, 100);
        EXPECT_EQ(batch.inFlight(), 0);
    } catch (const IcmpError& e) {
        if (QString::fromUtf8(e.what()).contains(QStringLiteral("ping_group_range")))
            GTEST_SKIP() << "no ICMP socket for this user: " << e.what();
        FAIL() << e.what();
    }
}

} // namespace
