// Texts that a name lookup would read as another address are never pinged: the single ping, the
// server's resolver and its echo round refuse them before any lookup. Each text's other reading
// is 127.0.0.1, so that even a fault pings only the loopback.
#include "platform/icmp/EchoRound.h"
#include "platform/icmp/HostResolver.h"
#include "tests/platform/icmp/PingOutcome.h"

#include <QTest>

#include <gtest/gtest.h>

namespace
{

struct Reading {
    const char* text;
    const char* error; // how the refusal starts
};
const Reading OtherReadings[] = {
    {"0177.0.0.1", "Cannot ping \"0177.0.0.1\": "}, // octal
    {"0x7f.0.0.1", "Cannot ping \"0x7f.0.0.1\": "}, // hexadecimal
    {"2130706433", "Cannot ping \"2130706433\": "}, // one number
    {"127.1", "Cannot ping \"127.1\": "}, // fewer parts
    {"0177.0.0.1 x", "Cannot ping \"0177.0.0.1 x\": "}, // a number before a blank
    {"::ffff:127.0.0.1", "Cannot ping \"::ffff:127.0.0.1\": "}, // IPv4 written as IPv6
    // A link-local address is no one device without its interface.
    {"fe80::1", "Cannot ping \"fe80::1\": "},
    {"fd00::1%lo", "Cannot ping \"fd00::1%lo\": "}, // a zone on a global address
    {"fe80::1%no-such-if", "Cannot ping \"fe80::1%no-such-if\": "},
};

TEST(AddressResolution, TextsReadAsAnotherAddressAreRefusedBeforeAnyLookup)
{
    IcmpClient client;
    client.ReceiveTimeout = 2000;
    HostResolver resolver(std::chrono::milliseconds(1000));
    for (const Reading& reading : OtherReadings) {
        const QString host = QString::fromLatin1(reading.text);
        SCOPED_TRACE(reading.text);
        const QString named = QString::fromLatin1(reading.error);

        EXPECT_THROW(IcmpClient::resolveHost(host), IcmpError);
        EXPECT_FALSE(IcmpClient::dottedAddress(host));

        const PingOutcome outcome = pingOnce(client, host);
        EXPECT_EQ(outcome.calls, 0);
        EXPECT_TRUE(outcome.error.startsWith(named)) << outcome.error.toStdString();

        const HostResolver::Answer answer = resolver.lookup(host);
        EXPECT_EQ(answer.state, HostResolver::Answer::Failed) << "answered at once, never looked up";
        EXPECT_TRUE(answer.error.startsWith(named)) << answer.error.toStdString();
    }
}

TEST(AddressResolution, TheServersRoundEndsThemUnsent)
{
    EchoRound round(10, 100, EchoRound::Limits {});
    const qint64 count = qint64(std::size(OtherReadings));
    for (qint64 i = 0; i < count; ++i)
        round.add(i, QString::fromLatin1(OtherReadings[i].text), 500);
    std::vector<EchoRound::Outcome> ended;
    (void)QTest::qWaitFor(
        [&] {
            for (EchoRound::Outcome& outcome : round.step(10))
                ended.push_back(std::move(outcome));
            return round.finished();
        },
        10000);
    ASSERT_TRUE(round.finished());
    ASSERT_EQ(qint64(ended.size()), count);
    for (const EchoRound::Outcome& outcome : ended) {
        const Reading& reading = OtherReadings[outcome.tag];
        SCOPED_TRACE(reading.text);
        EXPECT_EQ(outcome.failure, EchoRound::Failure::NotResolved);
        EXPECT_TRUE(outcome.error.startsWith(QString::fromLatin1(reading.error)))
            << outcome.error.toStdString();
    }
}

} // namespace
