#pragma once

#include <QString>
#include <QStringList>

// The physical limit of a pass, measured with nothing of the server in the way: one echo request
// to each address on one ICMP socket with a bounded number in flight, every answer read; then,
// for the limit with the database, one update of the server's three columns plus NextPing per
// row in one transaction.
namespace EchoLimit
{

// Requests in flight at most: few enough that the answers never overflow the receive buffer.
constexpr int Window = 1000;

struct Result {
    qint64 ms = -1;
    int answered = 0;
    QString problem;
};

// (a) Echo only.
Result echoOnly(const QStringList& addresses);
// (b) Echo, then one prepared update per row of the inventory in one transaction. The inventory
// holds one row per address.
Result echoAndUpdate(const QStringList& addresses, const QString& connectionString);

} // namespace EchoLimit
