#pragma once

#include <QString>

class IcmpClient;
class QWidget;
struct IcmpReply;

// Pinging a device once from the client and telling the operator the answer; shared by the main
// window and the record dialogs.
namespace DevicePing
{

// The message for an echo client's reply status: "Reply from device", the time-out message, or
// "An error has occurred" for an ICMP error.
QString replyText(int status);

// Shows the answer in an information box (the reply handler of an echo client).
void showReply(const IcmpReply& reply, QWidget* parent = nullptr);

// Pings text when it is an IPv4 or IPv6 address as HostAddress reads it (one request, data " ", sequence 1,
// the client's time-out as it stands; the client's reply handler shows the answer); otherwise tells the
// operator that text is no address, and why when it is refused. An error of the echo client (no socket,
// nothing sent) is shown as an error; it is not passed on.
void pingAddressText(IcmpClient& pinger, const QString& text, QWidget* parent = nullptr);

} // namespace DevicePing
