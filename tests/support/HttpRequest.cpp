/*
 * Makes one blocking HTTP/1.1 exchange over a QTcpSocket under a single deadline. The status and
 * headers are parsed once the blank line arrives, and the body is read up to Content-Length or
 * until the peer closes. freeTcpPort asks the system for an unused port through a throwaway
 * listener.
 */
#include "tests/support/HttpRequest.h"

#include <QDeadlineTimer>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

QByteArray HttpReply::header(const QByteArray& name) const
{
    // The first header with a matching name wins when a name repeats.
    for (const auto& [key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    return {};
}

HttpReply httpRequest(const QString& host, quint16 port, const QByteArray& method, const QByteArray& target,
    const QList<std::pair<QByteArray, QByteArray>>& headers, int timeoutMs)
{
    HttpReply reply;
    const QDeadlineTimer deadline(timeoutMs);
    QTcpSocket socket;
    socket.connectToHost(QHostAddress(host), port);
    // Every wait draws on the one deadline, so connecting and reading together stay within
    // timeoutMs.
    if (!socket.waitForConnected(int(deadline.remainingTime()))) {
        reply.error = socket.errorString();
        return reply;
    }
    QByteArray request = method + ' ' + target + " HTTP/1.1\r\nHost: " + host.toUtf8() + ':'
        + QByteArray::number(port) + "\r\nConnection: close\r\n";
    for (const auto& [name, value] : headers)
        request += name + ": " + value + "\r\n";
    socket.write(request + "\r\n");
    QByteArray data;
    qsizetype headerEnd = -1;
    qint64 length = -1;
    while (!deadline.hasExpired()) {
        // The headers are parsed only once, on the first round where the blank line is present;
        // headerEnd stays set afterwards.
        if (headerEnd < 0 && (headerEnd = data.indexOf("\r\n\r\n")) >= 0) {
            const QList<QByteArray> lines = data.left(headerEnd).split('\n');
            const QList<QByteArray> statusLine = lines.first().trimmed().split(' ');
            reply.status = statusLine.size() > 1 ? statusLine[1].toInt() : 0;
            for (qsizetype i = 1; i < lines.size(); ++i) {
                const qsizetype colon = lines[i].indexOf(':');
                if (colon > 0)
                    reply.headers.append({lines[i].left(colon).trimmed(), lines[i].mid(colon + 1).trimmed()});
            }
            bool number = false;
            // A HEAD answer has no body whatever its Content-Length says; a missing or unparsable
            // length leaves -1, so reading goes on until the peer closes.
            length = method == "HEAD" ? 0 : reply.header("Content-Length").toLongLong(&number);
            if (method != "HEAD" && !number)
                length = -1;
        }
        // With headerEnd 100 and length 5, the loop stops once data holds 109 bytes, the 4 bytes
        // of the blank line included.
        if (headerEnd >= 0 && length >= 0 && data.size() - headerEnd - 4 >= length)
            break;
        if (socket.state() != QAbstractSocket::ConnectedState && socket.bytesAvailable() == 0)
            break;
        if (socket.bytesAvailable() == 0)
            socket.waitForReadyRead(int(qMax<qint64>(1, qMin<qint64>(100, deadline.remainingTime()))));
        data += socket.readAll();
    }
    if (headerEnd < 0) {
        reply.status = 0;
        reply.error = deadline.hasExpired() ? QStringLiteral("no answer within %1 ms").arg(timeoutMs)
                                            : QStringLiteral("the connection ended before an answer");
        return reply;
    }
    reply.body = data.mid(headerEnd + 4);
    // Bytes beyond the announced length are cut off.
    if (length >= 0)
        reply.body.truncate(length);
    return reply;
}

quint16 freeTcpPort(const QString& host)
{
    QTcpServer probe;
    // The port is released again when probe is destroyed on return; 0 means listening failed.
    return probe.listen(QHostAddress(host), 0) ? probe.serverPort() : 0;
}
