/*
 * Sends one ICMP echo to an address the operator typed and turns reply statuses into messages.
 * pingAddressText() checks the text with HostAddress, sets the client's Host and pings; the answer
 * comes later through the client's reply handler, which showReply() is shaped to be.
 */
#include "client/records/DevicePing.h"

#include "framework/app/MessageBox.h"
#include "framework/app/TApplication.h"
#include "platform/icmp/HostAddress.h"
#include "platform/icmp/IcmpClient.h"

#include <exception>

namespace DevicePing
{

QString replyText(int status)
{
    switch (status) {
    case IcmpReply::EchoReply:
        return QStringLiteral("Reply from device");
    case IcmpReply::TimedOut:
        return QStringLiteral("Timeout occurred before a response was received");
    // Every status other than the two above gets the general message.
    default:
        return QStringLiteral("An error has occurred");
    }
}

void showReply(const IcmpReply& reply, QWidget* parent)
{
    MessageBox::information(replyText(reply.status), parent);
}

void pingAddressText(IcmpClient& pinger, const QString& text, QWidget* parent)
{
    // Any IPv6 address is pinged; an IPv4 address is pinged unless it is zero; every other result
    // counts as no address.
    const HostAddress address = HostAddress::parse(text);
    // 0.0.0.0 has always counted as no address.
    const bool pinged = address.kind() == HostAddress::Kind::IPv6
        || (address.kind() == HostAddress::Kind::IPv4 && address.ipv4() != 0);
    if (!pinged) {
        // A refused text says why, so that 010.0.0.1 is not simply taken for no address.
        MessageBox::information(text + QStringLiteral(" is not an IP Address")
                + (address.refused() ? QStringLiteral(": ") + address.problem() : QString()),
            parent);
        return;
    }
    // Host gets HostAddress's own text for the address, not the text as typed.
    pinger.Host = address.text();
    try {
        pinger.ping(QByteArrayLiteral(" "), 1);
    } catch (const std::exception& error) {
        // The echo client's error is shown here and not passed on to the caller.
        TApplication::showException(error);
    }
}

} // namespace DevicePing
