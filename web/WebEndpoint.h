#pragma once

#include "settings/ConnectionSettings.h"
#include "settings/WebSettings.h"
#include "web/ServerFigures.h"

#include <QMutex>
#include <QString>
#include <QThread>

#include <memory>

class WebServer;

// The server's read-only web view: a thread of its own that answers HTTP requests and reads the
// devices on its own database connection. The server hands its figures over after each pass and
// its status as it changes; a request copies them under a mutex held for no more than the copy.
class WebEndpoint
{
public:
    WebEndpoint();
    ~WebEndpoint();
    WebEndpoint(const WebEndpoint&) = delete;
    WebEndpoint& operator=(const WebEndpoint&) = delete;

    // Stops what runs, then listens as web asks (nothing when it is off) for the inventory of
    // login. "" when it listens or is off; else why it does not, and it stays off.
    QString start(const WebSettings::Web& web, const ConnectionSettings::ServerLogin& login,
        const QString& settingsError, const QString& baseFolder);
    void stop();
    bool running() const { return FServer != nullptr; }

    void setFigures(const ServerFigures& figures);
    void setStatus(const QString& status);
    ServerFigures figures() const;

private:
    struct Shared {
        mutable QMutex mutex;
        ServerFigures figures;
    };
    std::shared_ptr<Shared> FShared;
    QThread FThread;
    // Lives in FThread: the queued calls that make and end the server run there.
    std::unique_ptr<QObject> FContext;
    WebServer* FServer = nullptr;
};
