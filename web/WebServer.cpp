/*
 * Serves the web view's HTTP requests. handleRequest checks the bearer token, then the method.
 * answer reads the devices on this server's own connection and writes the status page, the metrics
 * or the JSON list into a body that may be gzipped. send writes every reply with the same headers,
 * and HEAD gets them without the body. The connection opens on the first request that needs it and
 * closes on any failure, so the next request opens it again.
 */
#include "web/WebServer.h"

#include "web/BoundedTcpServer.h"
#include "web/MetricsText.h"
#include "web/StatusPage.h"
#include "web/WebDevice.h"

#include <QCryptographicHash>
#include <QHttpServerRequest>
#include <QHttpServerResponder>
#include <QSysInfo>
#include <QTcpServer>
#include <QUrlQuery>

namespace
{

QByteArray digest(const QByteArray& text)
{
    return QCryptographicHash::hash(text, QCryptographicHash::Sha256);
}

// Equal digests, looked at byte for byte to the end whatever differs first: the time taken says
// nothing about the token.
bool sameDigest(const QByteArray& a, const QByteArray& b)
{
    if (a.size() != b.size())
        return false;
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a[i] ^ b[i]);
    return difference == 0;
}

const QByteArray HtmlType = "text/html; charset=utf-8";
const QByteArray JsonType = "application/json";
const QByteArray TextType = "text/plain; charset=utf-8";

} // namespace

WebServer::WebServer(Setup setup, QObject* parent)
    : QAbstractHttpServer(parent)
    , FSetup(std::move(setup))
    , FTokenDigest(FSetup.web.token.isEmpty() ? QByteArray() : digest(FSetup.web.token.toUtf8()))
{
    FConnection.setBaseFolder(FSetup.baseFolder);
    FConnection.setConnectionString(FSetup.login.connectionString);
}

WebServer::~WebServer() = default;

QString WebServer::start()
{
    // Owned by this server: deleted here when it cannot listen, else handed over to bind.
    auto* server = new BoundedTcpServer(this);
    if (!server->listen(FSetup.web.address, FSetup.web.port)) {
        const QString why = server->errorString();
        delete server;
        return QStringLiteral("cannot listen on %1: %2").arg(FSetup.web.authority(), why);
    }
    bind(server);
    return {};
}

bool WebServer::authorized(const QHttpServerRequest& request) const
{
    if (FTokenDigest.isEmpty())
        return true;
    static const QByteArray Scheme = "bearer ";
    const QByteArray given = request.value("Authorization").trimmed();
    // The scheme is matched in any case, and a header that holds only the scheme, or less, is
    // refused.
    if (given.size() <= Scheme.size() || given.left(Scheme.size()).toLower() != Scheme)
        return false;
    // The given token is hashed too, so both compared values have a digest's size whatever the
    // token's length.
    return sameDigest(digest(given.mid(Scheme.size()).trimmed()), FTokenDigest);
}

bool WebServer::handleRequest(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    const bool headOnly = request.method() == QHttpServerRequest::Method::Head;
    // Without the token nothing else is told: not even whether the page or the method exists.
    if (!authorized(request)) {
        // A 401 carries no type or body, and HEAD gets the same headers.
        send(responder, {401, {}, {}}, headOnly, {{"WWW-Authenticate", "Bearer"}});
        return true;
    }
    // Any other method gets 405. headOnly is false there, since the method is not HEAD.
    if (request.method() != QHttpServerRequest::Method::Get && !headOnly) {
        send(responder, {405, TextType, "Only GET and HEAD are answered here.\n"}, false,
            {{"Allow", "GET, HEAD"}});
        return true;
    }
    send(responder, answer(request.url().path(), request), headOnly);
    return true;
}

void WebServer::missingHandler(const QHttpServerRequest& request, QTcpSocket* socket)
{
    QHttpServerResponder responder = makeResponder(request, socket);
    send(responder, {404, TextType, "Not found.\n"}, request.method() == QHttpServerRequest::Method::Head);
}

WebServer::Reply WebServer::answer(const QString& path, const QHttpServerRequest& request)
{
    const bool page = path == QLatin1String("/");
    const bool metrics = path == QLatin1String("/metrics");
    const bool json = path == QLatin1String("/api/devices");
    if (!page && !metrics && !json)
        return {404, TextType, "Not found.\n"};
    // The figures are copied once, before the database read, and that copy goes into whichever
    // output is written.
    const ServerFigures figures = FSetup.figures ? FSetup.figures() : ServerFigures();
    const QString host = QSysInfo::machineHostName();
    QList<WebDevice> devices;
    try {
        // A settings error takes the same path as a database failure: a 503 carrying its text.
        if (!FSetup.settingsError.isEmpty())
            throw std::runtime_error(FSetup.settingsError.toStdString());
        if (!FConnection.isOpen()) {
            if (FSetup.login.nativeLogin)
                FConnection.open();
            else
                FConnection.open(FSetup.login.userName, FSetup.login.password);
        }
        // FDevicesRead from the previous request is passed as expected, the size hint for this
        // read. Metrics take the unsorted order.
        devices = readWebDevices(FConnection, metrics ? DeviceOrder::Any : DeviceOrder::List, FDevicesRead);
        FDevicesRead = devices.size();
    } catch (const std::exception& error) {
        // Opened again by the next request: a database that restarted is found again.
        FConnection.close();
        const QString why = QString::fromUtf8(error.what());
        // Only the page path gets an HTML error page. Metrics and JSON get plain text.
        if (page)
            return {503, HtmlType, unavailablePage(why, figures, host)};
        return {503, TextType, "The devices cannot be read: " + why.toUtf8() + '\n'};
    }
    // Compressed as it is made, for a client that takes gzip (Prometheus and browsers do): the
    // text of a large inventory is never held whole.
    const bool gzip = ResponseBody::accepted(request.value("Accept-Encoding"));
    ResponseBody body(gzip);
    QByteArray type = HtmlType;
    if (metrics) {
        writeMetrics(body, devices, figures);
        type = MetricsContentType;
    } else if (json) {
        writeDevicesJson(body, devices, figures, host);
        type = JsonType;
    } else {
        // The filter is taken fully decoded from the query, and is empty when absent.
        const QString filter
            = QUrlQuery(request.url()).queryItemValue(QStringLiteral("filter"), QUrl::FullyDecoded);
        writeStatusPage(body, devices, figures, host, filter);
    }
    // The device list is released before the body is finished.
    devices.clear();
    return {200, type, body.finish(), gzip};
}

void WebServer::send(QHttpServerResponder& responder, const Reply& reply, bool headOnly,
    const QList<std::pair<QByteArray, QByteArray>>& extra)
{
    responder.writeStatusLine(QHttpServerResponder::StatusCode(reply.status));
    if (!reply.contentType.isEmpty())
        responder.writeHeader("Content-Type", reply.contentType);
    // The length is that of the body as it is sent, compressed or not, and it is sent on HEAD too.
    responder.writeHeader("Content-Length", QByteArray::number(reply.body.size()));
    responder.writeHeader("Cache-Control", "no-store");
    responder.writeHeader("X-Content-Type-Options", "nosniff");
    // Only 200 replies can carry a gzip body, so only they vary with Accept-Encoding.
    if (reply.status == 200)
        responder.writeHeader("Vary", "Accept-Encoding");
    if (reply.gzip)
        responder.writeHeader("Content-Encoding", "gzip");
    // Every HTML reply gets this policy, the 503 page included.
    if (reply.contentType == HtmlType)
        // Nothing is loaded from anywhere: the page's own style and script only.
        responder.writeHeader("Content-Security-Policy",
            "default-src 'none'; style-src 'unsafe-inline'; script-src 'unsafe-inline'; "
            "form-action 'none'; frame-ancestors 'none'");
    for (const auto& [name, value] : extra)
        responder.writeHeader(name, value);
    // HEAD: the headers of GET, Content-Length included, and no body.
    responder.writeBody(headOnly ? QByteArray() : reply.body);
}
