#include "web/BoundedTcpServer.h"

#include <QTcpSocket>

#include <memory>

BoundedTcpServer::BoundedTcpServer(QObject* parent)
    : QTcpServer(parent)
{
}

void BoundedTcpServer::incomingConnection(qintptr descriptor)
{
    auto* socket = new QTcpSocket(this);
    if (!socket->setSocketDescriptor(descriptor)) {
        delete socket;
        return;
    }
    // Connected before the HTTP server's own reader, which takes all that has come each time: what
    // is there now is what came since. Dropped after the read, not inside it.
    auto received = std::make_shared<qint64>(0);
    connect(socket, &QTcpSocket::readyRead, socket, [socket, received] {
        *received += socket->bytesAvailable();
        if (*received > ConnectionBytes)
            QMetaObject::invokeMethod(socket, &QAbstractSocket::abort, Qt::QueuedConnection);
    });
    addPendingConnection(socket);
}
