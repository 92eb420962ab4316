#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <utility>

// One HTTP request as a test makes it, on a socket of the calling thread (a thread that entered a
// network namespace reaches that namespace's addresses): HTTP/1.1 with "Connection: close", the
// answer read up to its Content-Length or the end, everything within timeoutMs.
struct HttpReply {
    // 0 when no answer came; error says why.
    int status = 0;
    QList<std::pair<QByteArray, QByteArray>> headers;
    QByteArray body;
    QString error;
    // The value of a header, by its name without regard to case; empty when missing.
    QByteArray header(const QByteArray& name) const;
};

HttpReply httpRequest(const QString& host, quint16 port, const QByteArray& method, const QByteArray& target,
    const QList<std::pair<QByteArray, QByteArray>>& headers = {}, int timeoutMs = 10000);

// A TCP port on host that nothing listens on at the moment of asking.
quint16 freeTcpPort(const QString& host = QStringLiteral("127.0.0.1"));
