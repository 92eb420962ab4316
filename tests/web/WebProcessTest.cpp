// The real server with its web view on: requests as a client makes them, a real Prometheus that
// scrapes it, a headless browser that shows its page. Whatever reaches beyond loopback runs in
// network namespaces the test makes.
#include "inventory/DayCount.h"
#include "inventory/ServerRoll.h"
#include "platform/db/DbConnection.h"
#include "tests/server/ServerFolders.h"
#include "tests/support/Devices.h"
#include "tests/support/HttpRequest.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/ServerStart.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/SilentPeer.h"
#include "tests/support/TempInventory.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

#include <algorithm>

using Devices::Device;

namespace
{

// StartMs bounds the server start and its status line; PassMs bounds the wait for a pass to reach
// the inventory.
constexpr int StartMs = 10000;
constexpr int PassMs = 15000;
// Twenty characters; the token test's wrong values change or drop its last character.
const QByteArray Token = "a-token-of-20-chars!";

class WebProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Everything below needs the built program, so the setup stops first with a hint when it
        // is missing.
        ASSERT_TRUE(QFile::exists(TestPaths::program(QStringLiteral("pulsar")))) << "build pulsar first";
        ASSERT_TRUE(FFolders.make());
        ASSERT_TRUE(FFolders.installProgram());
        // XDG_RUNTIME_DIR is set in this test process as well; FEnvironment, the started server's
        // environment, gets the same folder below.
        FRuntimeDir.set(QFile::encodeName(FFolders.run));
        FEnvironment = QProcessEnvironment::systemEnvironment();
        // The display variables are removed, so the server started with FEnvironment sees no
        // display of the host session.
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            FEnvironment.remove(QString::fromLatin1(name));
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FFolders.run);
        FEnvironment.insert(QStringLiteral("XDG_CONFIG_DIRS"), FFolders.xdg);
        // The inventory file lies in the app folder; writeSettingsOf points the server's
        // connection string at its sqliteFile().
        FInventory
            = std::make_unique<TempInventory>(QDir(FFolders.app).filePath(QStringLiteral("inventory.db")));
    }
    // Stops the server even when an assertion ended the test early.
    void TearDown() override { FServer.stop(); }

    DbConnection& db() { return FInventory->connection(); }
    void writeSettings(const QStringList& webLines, const QByteArray& more = {})
    {
        writeSettingsOf(FFolders, webLines, more);
    }
    // A settings file for a server in those folders, on the test's inventory.
    void writeSettingsOf(const ServerFolders& folders, const QStringList& webLines, const QByteArray& more)
    {
        // The [Connection] section comes first, then [Web] with the given lines. Any extra
        // sections passed in `more` are appended as they are.
        SettingsFile::write(QDir(folders.app).filePath(QStringLiteral("vigilo.ini")),
            SettingsFile::section(QStringLiteral("Connection"),
                {QStringLiteral("RCT=1"),
                    QStringLiteral("ConnectionString=Provider=SQLite;Data Source=") + FInventory->sqliteFile(),
                    QStringLiteral("NativeLogin=1")})
                + SettingsFile::section(QStringLiteral("Web"), webLines) + more);
    }
    // Starts the server (in the namespace when one is named) and waits for the status line.
    void startServer(const QString& namespaceName, const QString& line)
    {
        // These assertions sit in a void helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to
        // end the test when the start fails.
        ASSERT_TRUE(StartServer(FServer, FFolders.program(), FEnvironment, namespaceName, {}, StartMs));
        ASSERT_TRUE(wrote(line, StartMs)) << FServer.standardError().toStdString();
    }
    bool wrote(const QString& text, int timeoutMs)
    {
        (void)QTest::qWaitFor([&] { return FServer.errorContains(text) || !FServer.isRunning(); }, timeoutMs);
        return FServer.errorContains(text);
    }

    ServerFolders FFolders;
    ScopedEnv FRuntimeDir {"XDG_RUNTIME_DIR"};
    QProcessEnvironment FEnvironment;
    std::unique_ptr<TempInventory> FInventory;
    ProcessRunner FServer;
};

// The reply of a request made inside the namespace (on the host without one).
HttpReply requestIn(const NetNamespace* space, quint16 port, const QByteArray& method,
    const QByteArray& target, const QList<std::pair<QByteArray, QByteArray>>& headers = {})
{
    HttpReply reply;
    const auto work
        = [&] { reply = httpRequest(QStringLiteral("127.0.0.1"), port, method, target, headers); };
    if (space)
        space->run(work);
    else
        work();
    return reply;
}

std::unique_ptr<NetNamespace> optionalNamespace()
{
    // Null when namespaces cannot be made here; callers then run the server and the client on the
    // host instead.
    return NetNamespace::unavailableReason().isEmpty() ? std::make_unique<NetNamespace>() : nullptr;
}

} // namespace

TEST_F(WebProcessTest, AnswersGetAndHeadOfItsThreePagesAndNothingElse)
{
    const int device = Devices::insert(db(), Device {QStringLiteral("127.0.0.1")});
    const quint16 port = freeTcpPort();
    ASSERT_NE(port, 0);
    writeSettings({QStringLiteral("Listen=127.0.0.1:%1").arg(port)});
    ASSERT_NO_FATAL_FAILURE(startServer({}, QStringLiteral("Web view on http://127.0.0.1:%1/").arg(port)));
    // Waits for the first pass to record a ping, so the metrics already show the device as up.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Devices::read(db(), device).lastPing.isNull(); }, PassMs));

    const HttpReply metrics = httpRequest(QStringLiteral("127.0.0.1"), port, "GET", "/metrics");
    EXPECT_EQ(metrics.status, 200) << metrics.error.toStdString();
    EXPECT_EQ(metrics.header("Content-Type"), "text/plain; version=0.0.4; charset=utf-8");
    // The site and role labels are empty because the inserted device has neither.
    EXPECT_TRUE(metrics.body.contains("\nvigilo_device_up{address=\"127.0.0.1\",name=\"127.0.0.1\",site=\"\","
                                      "role=\"\"} 1\n"))
        << metrics.body.toStdString();
    EXPECT_TRUE(metrics.body.contains("\npulsar_pass_devices 1\n")) << metrics.body.toStdString();

    // HEAD must give the same type as GET, a positive Content-Length and no body. An unknown path
    // gives 404. Any method other than GET or HEAD gives 405 with an Allow header.
    const struct {
        QByteArray method;
        QByteArray target;
        int status;
        QByteArray type;
    } cases[] = {
        {"GET", "/", 200, "text/html; charset=utf-8"},
        {"HEAD", "/", 200, "text/html; charset=utf-8"},
        {"GET", "/api/devices", 200, "application/json"},
        {"HEAD", "/metrics", 200, "text/plain; version=0.0.4; charset=utf-8"},
        {"GET", "/other", 404, "text/plain; charset=utf-8"},
        {"POST", "/metrics", 405, "text/plain; charset=utf-8"},
        {"DELETE", "/", 405, "text/plain; charset=utf-8"},
    };
    for (const auto& c : cases) {
        const HttpReply reply = httpRequest(QStringLiteral("127.0.0.1"), port, c.method, c.target);
        // A label such as "POST /metrics" names the failing case in each message.
        const std::string what = QByteArray(c.method + ' ' + c.target).toStdString();
        EXPECT_EQ(reply.status, c.status) << what << ": " << reply.error.toStdString();
        EXPECT_EQ(reply.header("Content-Type"), c.type) << what;
        if (c.status == 405) {
            EXPECT_EQ(reply.header("Allow"), "GET, HEAD") << what;
        }
        if (c.method == "HEAD") {
            EXPECT_GT(reply.header("Content-Length").toLongLong(), 0) << what;
            EXPECT_TRUE(reply.body.isEmpty()) << what;
        }
    }
    // Compressed for a client that takes it, as Prometheus and browsers do.
    const HttpReply compressed
        = httpRequest(QStringLiteral("127.0.0.1"), port, "GET", "/metrics", {{"Accept-Encoding", "gzip"}});
    EXPECT_EQ(compressed.header("Content-Encoding"), "gzip");
    EXPECT_EQ(compressed.header("Vary"), "Accept-Encoding");
    // Only checks the body's first two bytes against the gzip magic bytes, without unpacking it.
    EXPECT_TRUE(compressed.body.startsWith("\x1f\x8b")) << compressed.body.left(20).toHex().toStdString();
    // The first /metrics request sent no Accept-Encoding, so its reply must not be compressed.
    EXPECT_TRUE(metrics.header("Content-Encoding").isEmpty());
    const QJsonArray devices
        = QJsonDocument::fromJson(httpRequest(QStringLiteral("127.0.0.1"), port, "GET", "/api/devices").body)
              .object()
              .value(QStringLiteral("devices"))
              .toArray();
    ASSERT_EQ(devices.size(), 1);
    // The device inserted at the start has been pinged by now, so it reads as up.
    EXPECT_EQ(devices[0].toObject().value(QStringLiteral("up")), QJsonValue(true));
}

// Two servers on one inventory list themselves: the second tells that its [Alerts] differ from the
// first's; killed, it stays listed and is shown silent once its last pass lies long enough ago.
TEST_F(WebProcessTest, TwoServersAreListedAndAKilledOneTurnsSilent)
{
    Devices::insert(db(), Device {QStringLiteral("127.0.0.1")});
    const quint16 port = freeTcpPort();
    ASSERT_NE(port, 0);
    // The first server's [Alerts] command is /bin/true and the second's is /bin/echo; that
    // difference is what the second one must report.
    writeSettings({QStringLiteral("Listen=127.0.0.1:%1").arg(port)},
        SettingsFile::section(QStringLiteral("Alerts"), {QStringLiteral("Command=/bin/true")}));
    ASSERT_NO_FATAL_FAILURE(startServer({}, QStringLiteral("Web view on http://127.0.0.1:%1/").arg(port)));

    // The first lists itself after its first pass; the second then finds it at its own first.
    ASSERT_TRUE(QTest::qWaitFor([&] { return ServerRoll::read(db()).servers().size() == 1; }, PassMs));
    ServerFolders secondFolders;
    ASSERT_TRUE(secondFolders.make());
    ASSERT_TRUE(secondFolders.installProgram());
    // The second server gets no [Web] lines, so it does not try to listen and cannot collide with
    // the first one's port.
    writeSettingsOf(secondFolders, {}, SettingsFile::section(QStringLiteral("Alerts"), {QStringLiteral("Command=/bin/echo")}));
    // A copy of the first server's environment, pointed at the second server's own runtime and
    // config folders.
    QProcessEnvironment environment = FEnvironment;
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), secondFolders.run);
    environment.insert(QStringLiteral("XDG_CONFIG_DIRS"), secondFolders.xdg);
    ProcessRunner second;
    ASSERT_TRUE(StartServer(second, secondFolders.program(), environment, {}, {}, StartMs));
    (void)QTest::qWaitFor([&] { return second.errorContains(QStringLiteral("Alerts: the [Alerts] settings")); }, PassMs);
    EXPECT_TRUE(second.errorContains(QStringLiteral("Alerts: the [Alerts] settings of this server differ from those of ")))
        << second.standardError().toStdString();

    ServerRoll roll = ServerRoll::read(db());
    ASSERT_EQ(roll.servers().size(), 2);
    // Both passed just now, so neither counts as silent yet, while their [Alerts] still differ.
    EXPECT_EQ(roll.silentCount(QDateTime::currentDateTimeUtc()), 0);
    EXPECT_TRUE(roll.alertsDiffer(QDateTime::currentDateTimeUtc()));

    // Killed: no goodbye. Its last pass is then made an hour old, as if the time had passed.
    second.kill();
    // A killed process leaves its row. Moving LastPass and Started back 3600 seconds for its
    // process id makes it an hour old without waiting an hour.
    db().execute(QStringLiteral("update PingServers set LastPass = LastPass - 3600, Started = Started - 3600 "
                                "where ProcessId = ?"),
        {second.pid()});
    // The states are sorted so the comparison does not depend on the order of the list. Each call
    // fetches /api/devices again.
    const auto states = [&] {
        QStringList list;
        const QJsonObject servers
            = QJsonDocument::fromJson(httpRequest(QStringLiteral("127.0.0.1"), port, "GET", "/api/devices").body)
                  .object()
                  .value(QStringLiteral("servers"))
                  .toObject();
        for (const QJsonValue& server : servers.value(QStringLiteral("list")).toArray())
            list << server.toObject().value(QStringLiteral("state")).toString();
        std::sort(list.begin(), list.end());
        return list;
    };
    const QStringList expected {QStringLiteral("pinging"), QStringLiteral("silent")};
    // PassMs plus five seconds, because the first server has to make at least one more pass before
    // it reports the other as silent.
    EXPECT_TRUE(QTest::qWaitFor([&] { return states() == expected; }, PassMs + 5000)) << states().join(u' ').toStdString();
    const HttpReply metrics = httpRequest(QStringLiteral("127.0.0.1"), port, "GET", "/metrics");
    EXPECT_TRUE(metrics.body.contains("\npulsar_servers 2\n")) << metrics.body.toStdString();
    // The two rows stay counted, but with the second one silent its different [Alerts] no longer
    // make this series 1.
    EXPECT_TRUE(metrics.body.contains("\npulsar_servers_alerts_differ 0\n")) << metrics.body.toStdString();

    // The first one ends cleanly and takes its row away; the killed one's stays.
    EXPECT_TRUE(FServer.stop());
    roll = ServerRoll::read(db());
    ASSERT_EQ(roll.servers().size(), 1);
    // Stopping cleanly removed the first server's row, so only the killed server's process id is
    // left.
    EXPECT_EQ(roll.servers().first().processId, second.pid());
}

// A client that sends an endless request line (the toolkit's parser would keep it all) is cut
// off after a bounded number of bytes; the server stays small and answers the next request.
TEST_F(WebProcessTest, AnEndlessRequestIsCutOffAndTheServerStaysSmall)
{
    const quint16 port = freeTcpPort();
    ASSERT_NE(port, 0);
    writeSettings({QStringLiteral("Listen=127.0.0.1:%1").arg(port)});
    ASSERT_NO_FATAL_FAILURE(startServer({}, QStringLiteral("Web view on http://127.0.0.1:%1/").arg(port)));

    QTcpSocket client;
    client.connectToHost(QStringLiteral("127.0.0.1"), port);
    ASSERT_TRUE(client.waitForConnected(5000)) << client.errorString().toStdString();
    // Starts a request line and never ends it; every chunk below just makes the path longer.
    client.write("GET /");
    const QByteArray chunk(64 * 1024, 'a');
    qint64 sent = 0;
    // Sixty-four times what one connection may send: the server must close it well before.
    constexpr qint64 Endless = 64 * 1024 * 1024;
    QElapsedTimer bound;
    bound.start();
    // The loop stops when the server closes the connection, when Endless bytes have been queued,
    // or after 30 seconds, whichever comes first.
    while (client.state() == QAbstractSocket::ConnectedState && sent < Endless && bound.elapsed() < 30000) {
        // Writes more only while fewer than four chunks (256 KiB) are waiting, so the test's own
        // buffer stays small.
        if (client.bytesToWrite() < 4 * chunk.size())
            sent += client.write(chunk);
        client.waitForBytesWritten(50);
    }
    EXPECT_NE(client.state(), QAbstractSocket::ConnectedState) << sent << " bytes sent";
    EXPECT_LT(sent, Endless);

    // Reads the server's resident size from /proc, which this check needs and which exists only on
    // Linux.
    QFile status(QStringLiteral("/proc/%1/status").arg(FServer.pid()));
    ASSERT_TRUE(status.open(QIODevice::ReadOnly));
    const QRegularExpressionMatch rss
        = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+) kB")).match(QString::fromLatin1(status.readAll()));
    ASSERT_TRUE(rss.hasMatch());
    // 200 * 1024 kB is 200 MiB, well below the 64 MiB request line times any copying that keeping
    // it would need.
    EXPECT_LT(rss.captured(1).toLongLong(), 200 * 1024) << "kB resident after the endless request";
    // The server still answers on the same port after cutting off that client.
    EXPECT_EQ(httpRequest(QStringLiteral("127.0.0.1"), port, "GET", "/metrics").status, 200);
}

TEST_F(WebProcessTest, APortInUseIsToldAndPingingGoesOn)
{
    QTcpServer taken;
    // Port 0 lets the system pick a free port. `taken` keeps it bound for the whole test, so the
    // server cannot listen on it.
    ASSERT_TRUE(taken.listen(QHostAddress::LocalHost, 0));
    const int device = Devices::insert(db(), Device {QStringLiteral("127.0.0.1")});
    writeSettings({QStringLiteral("Listen=127.0.0.1:%1").arg(taken.serverPort())});
    ASSERT_NO_FATAL_FAILURE(
        startServer({}, QStringLiteral("Web view: cannot listen on 127.0.0.1:%1: ").arg(taken.serverPort())));
    // The server reports the listen failure and says the web view is off, but it keeps running.
    EXPECT_TRUE(wrote(QStringLiteral("; it is off"), StartMs));
    // Pinging goes on without the web view: the device still gets its first ping.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !Devices::read(db(), device).lastPing.isNull(); }, PassMs))
        << FServer.standardError().toStdString();
    EXPECT_TRUE(FServer.isRunning());
}

// Off loopback every request needs the token: without it, or with another, 401 and nothing else.
TEST_F(WebProcessTest, OffLoopbackTheTokenIsRequired)
{
    SKIP_UNLESS_NAMESPACES();
    const NetNamespace space;
    Devices::insert(db(), Device {QStringLiteral("127.0.0.1")});
    // Every address of the namespace: no loopback one.
    writeSettings(
        {QStringLiteral("Listen=0.0.0.0:9100"), QStringLiteral("Token=") + QString::fromLatin1(Token)});
    ASSERT_NO_FATAL_FAILURE(
        startServer(space.name(), QStringLiteral("Web view on http://0.0.0.0:9100/ (metrics at /metrics")));
    const QByteArray right = "Bearer " + Token;
    const struct {
        QByteArray method;
        QByteArray target;
        QByteArray authorization; // empty: none
        // Cases without the token or with a wrong one all get 401, even for an unknown path or a
        // POST, so the token is checked before the path and the method. A lowercase "bearer" is
        // accepted. With the right token, POST gives the usual 405.
        int status;
    } cases[] = {
        {"GET", "/metrics", {}, 401},
        {"GET", "/metrics", "Bearer a-token-of-20-chars?", 401},
        {"GET", "/metrics", "Bearer a-token-of-20-chars", 401},
        {"GET", "/metrics", "Basic " + Token.toBase64(), 401},
        {"GET", "/nowhere", {}, 401},
        {"POST", "/", {}, 401},
        {"GET", "/metrics", right, 200},
        {"GET", "/", "bearer " + Token, 200},
        {"GET", "/api/devices", right, 200},
        {"POST", "/", right, 405},
    };
    for (const auto& c : cases) {
        QList<std::pair<QByteArray, QByteArray>> headers;
        if (!c.authorization.isEmpty())
            headers.append({"Authorization", c.authorization});
        const HttpReply reply = requestIn(&space, 9100, c.method, c.target, headers);
        const std::string what
            = QByteArray(c.method + ' ' + c.target + " with " + c.authorization).toStdString();
        EXPECT_EQ(reply.status, c.status) << what << ": " << reply.error.toStdString();
        if (c.status == 401) {
            // A 401 carries no body, only the WWW-Authenticate challenge.
            EXPECT_TRUE(reply.body.isEmpty()) << what << ": " << reply.body.toStdString();
            EXPECT_EQ(reply.header("WWW-Authenticate"), "Bearer") << what;
        }
    }
}

// A Prometheus of the test's own scrapes the server every second; its query API has both devices:
// the one that answers up, the silent one down.
TEST_F(WebProcessTest, PrometheusScrapesAnAnsweringAndASilentDevice)
{
    SKIP_UNLESS_NAMESPACES();
    const QString prometheus = QStandardPaths::findExecutable(QStringLiteral("prometheus"));
    if (prometheus.isEmpty())
        GTEST_SKIP() << "prometheus is not installed (Debian package prometheus)";
    const SilentPeer network(QStringLiteral("10.204.0"));
    const double yesterday = toDayCount(QDateTime::currentDateTime().addDays(-1));
    Devices::insert(
        db(), Device {QStringLiteral("127.0.0.1"), 60, 0, {}, yesterday, QStringLiteral("answers")});
    Devices::insert(
        db(), Device {QStringLiteral("10.204.0.2"), 60, 0, {}, yesterday, QStringLiteral("silent")});
    writeSettings({QStringLiteral("Listen=127.0.0.1:9100")});
    ASSERT_NO_FATAL_FAILURE(
        startServer(network.here.name(), QStringLiteral("Web view on http://127.0.0.1:9100/")));

    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    // Scrapes and evaluates every second, so the query below sees fresh samples within a few
    // seconds.
    const QString config = SettingsFile::write(folder.filePath(QStringLiteral("prometheus.yml")),
        "global:\n  scrape_interval: 1s\n  evaluation_interval: 1s\n"
        "scrape_configs:\n  - job_name: pulsar\n    static_configs:\n      - targets: ['127.0.0.1:9100']\n");
    ProcessRunner scraper;
    // `ip netns exec` runs Prometheus in network.here. Its data and config stay in the temporary
    // folder, and its API listens on 9090 there.
    ASSERT_TRUE(scraper.start(QStringLiteral("ip"),
        {QStringLiteral("netns"), QStringLiteral("exec"), network.here.name(), prometheus,
            QStringLiteral("--config.file=") + config,
            QStringLiteral("--storage.tsdb.path=") + folder.filePath(QStringLiteral("data")),
            QStringLiteral("--web.listen-address=127.0.0.1:9090")},
        StartMs));

    QMap<QString, QString> up;
    const auto query = [&] {
        // Cleared on every try, so values from an earlier answer cannot satisfy the check.
        up.clear();
        const HttpReply reply = requestIn(&network.here, 9090, "GET", "/api/v1/query?query=vigilo_device_up");
        const QJsonArray result = QJsonDocument::fromJson(reply.body)
                                      .object()
                                      .value(QStringLiteral("data"))
                                      .toObject()
                                      .value(QStringLiteral("result"))
                                      .toArray();
        for (const QJsonValue& series : result)
            up.insert(series[QStringLiteral("metric")][QStringLiteral("name")].toString(),
                series[QStringLiteral("value")][1].toString());
        return up.value(QStringLiteral("answers")) == QLatin1String("1")
            && up.value(QStringLiteral("silent")) == QLatin1String("0");
    };
    // Sixty seconds, enough for Prometheus to start, scrape and answer its first queries.
    const bool both = QTest::qWaitFor(query, 60000);
    EXPECT_TRUE(both) << "last answer: answers=" << up.value(QStringLiteral("answers")).toStdString()
                      << " silent=" << up.value(QStringLiteral("silent")).toStdString()
                      << "\nprometheus: " << scraper.standardError().right(3000).toStdString()
                      << "\npulsar: " << FServer.standardError().toStdString();
    EXPECT_TRUE(scraper.stop(10000));
}

// The page as a phone's browser shows it: the Alert list first with the client's red and yellow,
// a device named like a script shown as its text, and the filter box of the address hiding the
// rows that do not match.
TEST_F(WebProcessTest, StatusPageInAHeadlessBrowser)
{
    const QString chromium = QStandardPaths::findExecutable(QStringLiteral("chromium"));
    if (chromium.isEmpty())
        GTEST_SKIP() << "chromium is not installed (Debian package chromium)";
    // Not due for an hour: the states stay as written here.
    const double now = nowDayCount();
    const double later = addSeconds(now, 3600);
    // The first device last answered a day ago and the second 90 seconds ago; these are the red
    // and the late yellow in the Alert list. The third answered at now and is not in that list.
    Devices::insert(db(),
        Device {QStringLiteral("127.0.0.2"), 60, 0, later, addSeconds(now, -86400),
            QStringLiteral("<script>document.title='owned'</script>"), QStringLiteral("Nord"),
            QStringLiteral("core"), now});
    Devices::insert(db(),
        Device {QStringLiteral("127.0.0.3"), 60, 0, later, addSeconds(now, -90),
            QStringLiteral("late printer"), {}, QStringLiteral("printers"), now});
    Devices::insert(db(),
        Device {QStringLiteral("127.0.0.4"), 60, 0, later, now, QStringLiteral("quiet switch"), {},
            QStringLiteral("core"), now});
    // A namespace of its own keeps the browser's own traffic, if any, off the host's network.
    const auto space = optionalNamespace();
    // Inside its own namespace the fixed port 9100 is free; on the host a free port is looked up
    // instead.
    const quint16 port = space ? 9100 : freeTcpPort();
    writeSettings({QStringLiteral("Listen=127.0.0.1:%1").arg(port)});
    ASSERT_NO_FATAL_FAILURE(startServer(
        space ? space->name() : QString(), QStringLiteral("Web view on http://127.0.0.1:%1/").arg(port)));

    QTemporaryDir profile;
    ASSERT_TRUE(profile.isValid());
    const auto browse = [&](const QStringList& arguments, const QString& url) {
        QStringList command;
        if (space)
            command << QStringLiteral("ip") << QStringLiteral("netns") << QStringLiteral("exec")
                    << space->name();
        // The window size is that of a phone. A temporary profile folder and the switches that
        // turn off background work keep each run apart from the host's browser.
        command << chromium << QStringLiteral("--headless") << QStringLiteral("--no-sandbox")
                << QStringLiteral("--disable-gpu") << QStringLiteral("--no-first-run")
                << QStringLiteral("--disable-background-networking")
                << QStringLiteral("--disable-component-update") << QStringLiteral("--disable-sync")
                << QStringLiteral("--user-data-dir=") + profile.path()
                << QStringLiteral("--window-size=412,915") << arguments << url;
        // The first word of the command is the program to run; the remaining words are its
        // arguments.
        const QString program = command.takeFirst();
        return ProcessRunner::run(program, command, 90000);
    };
    const QString base = QStringLiteral("http://127.0.0.1:%1/").arg(port);

    const auto dom = browse({QStringLiteral("--dump-dom")}, base);
    ASSERT_TRUE(dom.finished && dom.exitCode == 0) << dom.standardError.toStdString();
    const QString page = QString::fromUtf8(dom.standardOutput);
    // The name reaches the DOM only as escaped text. The title check and the single script element
    // show that it never ran.
    EXPECT_TRUE(page.contains(QLatin1String("&lt;script&gt;document.title='owned'&lt;/script&gt;")))
        << page.toStdString();
    EXPECT_FALSE(page.contains(QLatin1String("<title>owned"))) << "the name ran as a script";
    EXPECT_EQ(page.count(QLatin1String("<script")), 1) << page.toStdString();
    // The heading counts two devices, the red one and the yellow one. The first role marker ends
    // the Alert list, so the slice between them covers only that list.
    const qsizetype alert = page.indexOf(QLatin1String("<h2>Alert (2)</h2>"));
    const qsizetype roles = page.indexOf(QLatin1String("class=\"role\""));
    ASSERT_GE(alert, 0) << page.toStdString();
    ASSERT_GT(roles, alert);
    EXPECT_TRUE(page.mid(alert, roles - alert).contains(QLatin1String("late printer")));
    EXPECT_FALSE(page.mid(alert, roles - alert).contains(QLatin1String("quiet switch")));

    // The filter from the address: the rows without "printer" are hidden by the page's script.
    const auto filtered = browse({QStringLiteral("--dump-dom")}, base + QStringLiteral("?filter=Printer"));
    ASSERT_TRUE(filtered.finished && filtered.exitCode == 0) << filtered.standardError.toStdString();
    const QString rows = QString::fromUtf8(filtered.standardOutput);
    // Group 1 is the hidden attribute the page's script sets, and group 2 is the text of the name
    // cell.
    static const QRegularExpression row(QStringLiteral("<tr( hidden=\"\")?><td class=\"name\">([^<]*)<"));
    int shown = 0;
    int hidden = 0;
    for (const QRegularExpressionMatch& match : row.globalMatch(rows)) {
        const bool isHidden = !match.captured(1).isEmpty();
        // The filter "Printer" matches "late printer", so matching ignores case.
        EXPECT_EQ(isHidden, !match.captured(2).contains(QLatin1String("printer")))
            << match.captured(0).toStdString();
        ++(isHidden ? hidden : shown);
    }
    // Five rows in all: the two in the Alert list and the three under their roles. Late printer is
    // shown in both places; the other three rows are hidden.
    EXPECT_EQ(shown, 2) << "in the Alert list and under its role";
    EXPECT_EQ(hidden, 3) << rows.toStdString();

    // The colours as drawn: the client's red and yellow behind the last answers.
    const QString shot = profile.filePath(QStringLiteral("page.png"));
    const auto picture
        = browse({QStringLiteral("--screenshot=") + shot, QStringLiteral("--hide-scrollbars")}, base);
    ASSERT_TRUE(picture.finished && picture.exitCode == 0) << picture.standardError.toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull()) << shot.toStdString();
    int red = 0;
    int yellow = 0;
    // Counts pure red and pure yellow pixels over the whole screenshot; the thresholds ignore
    // anti-aliased edges and other shades.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            red += c.red() > 240 && c.green() < 20 && c.blue() < 20;
            yellow += c.red() > 240 && c.green() > 240 && c.blue() < 20;
        }
    // The legend's two samples, and the cells of the red device and of the yellow one.
    EXPECT_GT(red, 200);
    EXPECT_GT(yellow, 200);
}
