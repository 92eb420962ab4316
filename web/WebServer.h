#pragma once

#include "platform/db/DbConnection.h"
#include "settings/ConnectionSettings.h"
#include "settings/WebSettings.h"
#include "web/ServerFigures.h"

#include <QAbstractHttpServer>
#include <QByteArray>

#include <functional>

class QHttpServerRequest;
class QHttpServerResponder;

// The HTTP side of the web view, living in the endpoint's own thread: checks the token, answers
// GET and HEAD of "/", "/metrics" and "/api/devices", and reads the devices for each on a database
// connection of its own, so that a request never waits on a pass and a pass never on a request.
// Qt's HTTP server module parses the requests.
class WebServer final : public QAbstractHttpServer
{
    Q_OBJECT
public:
    struct Setup {
        WebSettings::Web web;
        ConnectionSettings::ServerLogin login;
        // Why the settings give no connection; the device pages then say so.
        QString settingsError;
        QString baseFolder;
        // A copy of what the server holds now.
        std::function<ServerFigures()> figures;
    };

    explicit WebServer(Setup setup, QObject* parent = nullptr);
    ~WebServer() override;

    // Listens where the settings say; "" when it does, else why not.
    QString start();
    // Whether the request carries the token (compared in constant time); always without one.
    bool authorized(const QHttpServerRequest& request) const;

protected:
    bool handleRequest(const QHttpServerRequest& request, QTcpSocket* socket) override;
    void missingHandler(const QHttpServerRequest& request, QTcpSocket* socket) override;

private:
    struct Reply {
        int status = 200;
        QByteArray contentType;
        QByteArray body;
        // The body is compressed with gzip.
        bool gzip = false;
    };
    Reply answer(const QString& path, const QHttpServerRequest& request);
    void send(QHttpServerResponder& responder, const Reply& reply, bool headOnly,
        const QList<std::pair<QByteArray, QByteArray>>& extra = {});

    Setup FSetup;
    QByteArray FTokenDigest;
    DbConnection FConnection;
    // How many devices the last request read.
    qsizetype FDevicesRead = 0;
};
