/*
 * Runs one ping through an IcmpClient and records how often OnReply ran, the last reply, or the
 * IcmpError text. Socket kinds print readably in gtest messages.
 */
#include "tests/platform/icmp/PingOutcome.h"

PingOutcome pingOnce(IcmpClient& client, const QString& host, const QByteArray& data, quint16 sequence)
{
    PingOutcome outcome;
    client.Host = host;
    client.OnReply = [&outcome](const IcmpReply& reply) {
        ++outcome.calls;
        outcome.reply = reply;
    };
    try {
        client.ping(data, sequence);
    } catch (const IcmpError& e) {
        outcome.error = QString::fromUtf8(e.what());
    }
    // OnReply holds a reference to the local outcome, so it is cleared before that outcome goes
    // out of scope.
    client.OnReply = nullptr;
    return outcome;
}

void PrintTo(IcmpSocketKind kind, std::ostream* out)
{
    switch (kind) {
    case IcmpSocketKind::None:
        *out << "no socket";
        break;
    case IcmpSocketKind::Datagram:
        *out << "datagram socket";
        break;
    case IcmpSocketKind::Raw:
        *out << "raw socket";
        break;
    }
}
