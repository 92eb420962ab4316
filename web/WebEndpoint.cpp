/*
 * Runs a WebServer in a thread of its own and carries the server's figures to it. start stops what
 * runs, starts the thread, and builds and starts the server inside it through a blocking queued
 * call. stop deletes the server the same way before ending the thread. The figures sit in a
 * mutex-guarded Shared that the setters write and the server's figures callback copies.
 */
#include "web/WebEndpoint.h"

#include "web/WebServer.h"

#include <QMutexLocker>

WebEndpoint::WebEndpoint()
    : FShared(std::make_shared<Shared>())
{
    FThread.setObjectName(QStringLiteral("WebEndpoint"));
}

WebEndpoint::~WebEndpoint()
{
    stop();
}

QString WebEndpoint::start(const WebSettings::Web& web, const ConnectionSettings::ServerLogin& login,
    const QString& settingsError, const QString& baseFolder)
{
    stop();
    if (!web.enabled())
        return {};
    FContext = std::make_unique<QObject>();
    FContext->moveToThread(&FThread);
    FThread.start();
    // The callback holds its own reference to Shared and reads nothing else of this endpoint.
    WebServer::Setup setup {web, login, settingsError, baseFolder, [shared = FShared] {
                                const QMutexLocker lock(&shared->mutex);
                                return shared->figures;
                            }};
    QString error;
    // Made in its thread, so that its sockets and its database connection belong there.
    QMetaObject::invokeMethod(
        FContext.get(),
        [&] {
            // The blocking call returns only after this lambda has run, so error and FServer may
            // be captured by reference. A server that failed to start is deleted here, in its
            // thread.
            auto server = std::make_unique<WebServer>(std::move(setup));
            error = server->start();
            if (error.isEmpty())
                FServer = server.release();
        },
        Qt::BlockingQueuedConnection);
    if (!error.isEmpty())
        stop();
    return error;
}

void WebEndpoint::stop()
{
    if (!FThread.isRunning())
        return;
    QMetaObject::invokeMethod(
        FContext.get(),
        [this] {
            delete FServer;
            FServer = nullptr;
        },
        Qt::BlockingQueuedConnection);
    FThread.quit();
    FThread.wait();
    // Reset only after wait, once FThread runs nothing more on it.
    FContext.reset();
}

void WebEndpoint::setFigures(const ServerFigures& figures)
{
    const QMutexLocker lock(&FShared->mutex);
    FShared->figures = figures;
}

void WebEndpoint::setStatus(const QString& status)
{
    const QMutexLocker lock(&FShared->mutex);
    FShared->figures.status = status;
}

ServerFigures WebEndpoint::figures() const
{
    const QMutexLocker lock(&FShared->mutex);
    return FShared->figures;
}
