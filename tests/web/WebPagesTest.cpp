// The web view's texts from a small inventory: what /metrics, / and /api/devices make of devices
// that answer, are late, are down, were never tried or are not pinged, with names that need
// escaping in each format.
#include "inventory/DayCount.h"
#include "inventory/LatencyHistory.h"
#include "tests/support/Devices.h"
#include "tests/support/HistoryRows.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempInventory.h"
#include "web/MetricsText.h"
#include "web/StatusPage.h"
#include "web/WebDevice.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

#include <gtest/gtest.h>

using Devices::Device;

namespace
{

// Fixture for the page tests: one SQLite inventory with five devices, one in each state the pages
// tell apart, one hour of ping history for the answering device, and server figures for a roll of
// three servers; every test only reads FDevices and FServer.
class WebPagesTest : public ::testing::Test
{
protected:
    // The answering device is inserted first because the history row needs its ID, and
    // readWebDevices runs after that row is written, so FDevices already carries the 12.5 ms round
    // trip.
    void SetUp() override
    {
        // Every time is a day count relative to one reading of the clock, so the ages in the
        // comments below (a day, 90 s) hold exactly however long the test takes.
        const double now = nowDayCount();
        const double future = addSeconds(now, 3600);
        DbConnection& db = FInventory.connection();
        // Answering, with a name that needs every escape of a label value and of HTML.
        FAnswering = Devices::insert(db,
            Device {QStringLiteral("127.0.0.1"), 60, 0, future, now, QStringLiteral("back\\slash \"q\"\n<b>"),
                QStringLiteral("Nord"), QStringLiteral("core"), now});
        // Unanswered for a day: red, down.
        Devices::insert(db,
            Device {QStringLiteral("10.0.0.2"), 60, 0, future, addSeconds(now, -86400),
                QStringLiteral("<script>alert(1)</script>"), QStringLiteral("Nord"), QStringLiteral("core"),
                now});
        // Unanswered for 90 s at an interval of 60: yellow, still up.
        Devices::insert(db,
            Device {QStringLiteral("10.0.0.3"), 60, 0, future, addSeconds(now, -90), QStringLiteral("late"),
                {}, QStringLiteral("edge"), now});
        // Never tried yet, and not pinged at all.
        Devices::insert(db, Device {QStringLiteral("10.0.0.4"), 60, 0, {}, {}, QStringLiteral("new")});
        Devices::insert(db, Device {QStringLiteral("10.0.0.5"), 0, 0, {}, {}, QStringLiteral("unpinged")});
        // One PingHours row for the current hour, with one ping sent and answered and every
        // latency at 12.5 ms; this single row is the source of the 0.0125 s round trip in the
        // metrics, "12.5 ms" on the page and roundTripMs in the JSON.
        db.execute(
            HistoryRows::inserting(db,
                QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, "
                               "MaxMs, LastMs) values (?, ?, 1, 1, 12.5, 12.5, 12.5, 12.5)")),
            {FAnswering, LatencyHistory::hourOf(QDateTime::currentDateTime())});
        // The expected last-answer timestamp is `now` in whole seconds, since toSecsSinceEpoch
        // drops the milliseconds.
        FLastAnswer = fromDayCount(now).toSecsSinceEpoch();
        FDevices = readWebDevices(db);
        // The pass covers the four devices with a nonzero interval; the metrics test expects 1.25,
        // 4 and 1 verbatim, and the JSON test expects lastPass.devices to be 4.
        FServer.status = QStringLiteral("Pinging 4 Device(s)");
        FServer.pass.ended = QDateTime::currentDateTime();
        FServer.pass.seconds = 1.25;
        FServer.pass.devices = 4;
        FServer.pass.failures = 1;
        FServer.alertRuns = 3;
        // Passes ended 20, 40 and 3600 s ago with the 60 given here: the tests expect alpha and
        // bravo as pinging and charlie as silent, and the two digests d1 and d2 make the servers
        // alert differently.
        FServer.roll = ServerRoll({server(QStringLiteral("alpha"), 20, QStringLiteral("d1")),
                                      server(QStringLiteral("bravo"), 40, QStringLiteral("d2")),
                                      server(QStringLiteral("<i>charlie</i>"), 3600, QStringLiteral("d1"))},
            60);
    }
    // A server of the inventory whose last pass ended that long ago.
    static PingServers::Server server(const QString& host, int secondsAgo, const QString& digest)
    {
        // The process ID is 100 plus the age, so charlie becomes process 3700, which the page test
        // looks for; the key has the form user@host:path and comes back whole as the server label
        // in the metrics.
        PingServers::Server s;
        s.key = QStringLiteral("ops@") + host + QStringLiteral(":/etc/vigilo/vigilo.ini");
        s.host = host;
        s.processId = 100 + secondsAgo;
        s.sites = {QStringLiteral("Nord")};
        s.started = QDateTime::currentDateTimeUtc().addDays(-1);
        s.pass.ended = QDateTime::currentDateTimeUtc().addSecs(-secondsAgo);
        s.alertsDigest = digest;
        s.version = QStringLiteral("9.9");
        return s;
    }

    // A temporary SQLite inventory; its folder also holds the metrics file handed to promtool.
    TempInventory FInventory {DbEngine::SQLite};
    int FAnswering = 0;
    qint64 FLastAnswer = 0;
    // Read in the default order, so the JSON test can index devices by address order.
    QList<WebDevice> FDevices;
    ServerFigures FServer;
};

// In the metrics a label value escapes only backslash, quote and newline, so the HTML tags in
// names stay as they are; the late and the never tried device still count as up (1), and only the
// day-old one as down (0).
TEST_F(WebPagesTest, MetricsHoldEachDeviceByTheClientsColourRuleWithEscapedLabels)
{
    ASSERT_EQ(FDevices.size(), 5);
    const QString text = QString::fromUtf8(metricsText(FDevices, FServer));
    // The raw string shows the escaped form: the backslash doubled, the quotes as \" and the
    // newline as the two characters \n.
    const QString answering
        = QStringLiteral(R"({address="127.0.0.1",name="back\\slash \"q\"\n<b>",site="Nord",role="core"})");
    const QStringList expected {
        QStringLiteral("vigilo_device_up") + answering + QStringLiteral(" 1"),
        QStringLiteral(
            R"(vigilo_device_up{address="10.0.0.2",name="<script>alert(1)</script>",site="Nord",role="core"} 0)"),
        QStringLiteral(R"(vigilo_device_up{address="10.0.0.3",name="late",site="",role="edge"} 1)"),
        QStringLiteral(R"(vigilo_device_up{address="10.0.0.4",name="new",site="",role=""} 1)"),
        QStringLiteral("vigilo_device_last_answer_timestamp_seconds") + answering + u' '
            + QString::number(FLastAnswer),
        QStringLiteral("vigilo_device_round_trip_seconds") + answering + QStringLiteral(" 0.0125"),
        QStringLiteral("# TYPE vigilo_device_up gauge"),
        QStringLiteral("pulsar_pass_duration_seconds 1.25"),
        QStringLiteral("pulsar_pass_devices 4"),
        QStringLiteral("pulsar_pass_failures 1"),
        QStringLiteral("# TYPE pulsar_alert_runs_total counter"),
        QStringLiteral("pulsar_alert_runs_total 3"),
        QStringLiteral("pulsar_build_info{version=\"") + buildVersion() + QStringLiteral("\"} 1"),
    };
    // Each expected line must appear whole, but their order and any other lines are left
    // unchecked.
    const QStringList lines = text.split(u'\n');
    for (const QString& line : expected)
        EXPECT_TRUE(lines.contains(line)) << "missing: " << line.toStdString() << "\n" << text.toStdString();
    // Not pinged: in no device family. Never answered: no time of a last answer, no round trip.
    EXPECT_FALSE(text.contains(QLatin1String("unpinged"))) << text.toStdString();
    // The never answered device appears once, in vigilo_device_up only, with no last-answer
    // timestamp and no round trip.
    EXPECT_EQ(text.count(QLatin1String("name=\"new\"")), 1) << text.toStdString();

    // The format check comes last, so a missing promtool skips only that check and the content
    // checks above still count.
    const QString promtool = QStandardPaths::findExecutable(QStringLiteral("promtool"));
    if (promtool.isEmpty())
        GTEST_SKIP() << "promtool is not installed (Debian package prometheus): the format was not checked";
    const QString file = FInventory.folder() + QStringLiteral("/metrics.txt");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(text.toUtf8());
    out.close();
    // promtool reads the metrics on standard input, hence the shell redirect; promtool and the
    // file are passed as $0 and $1, so their paths are never parsed as shell text.
    const auto check = ProcessRunner::run(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("exec \"$0\" check metrics < \"$1\""), promtool, file}, 30000);
    ASSERT_TRUE(check.finished);
    EXPECT_EQ(check.exitCode, 0) << check.standardOutput.toStdString() << check.standardError.toStdString();
}

// The fourth argument ends up in a value attribute, so besides < and > its quote must also be
// escaped for it to stay inside the attribute.
TEST_F(WebPagesTest, PageListsTheAlertListFirstThenRolesWithEveryTextEscaped)
{
    const QString page = QString::fromUtf8(
        statusPage(FDevices, FServer, QStringLiteral("host<1>"), QStringLiteral("\"><script>")));
    EXPECT_FALSE(page.contains(QLatin1String("<script>alert"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QLatin1String("<b>"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QLatin1String("host<1>")));
    EXPECT_TRUE(page.contains(QLatin1String("&lt;script&gt;alert(1)&lt;/script&gt;")));
    EXPECT_TRUE(page.contains(QLatin1String("value=\"&quot;&gt;&lt;script&gt;\"")));
    // One <script remains, the page's own; a missed escape in any device name or in either
    // argument would add another.
    EXPECT_EQ(page.count(QLatin1String("<script")), 1) << "the page's own script only";
    EXPECT_FALSE(page.contains(QLatin1String("http://")) || page.contains(QLatin1String("https://")))
        << "nothing from another host";

    // The Alert list comes first and holds the red, the yellow and the never answered device.
    const qsizetype alert = page.indexOf(QLatin1String("<h2>Alert (3)</h2>"));
    // The Alert list is taken as everything from its heading up to the first role section.
    const qsizetype roles = page.indexOf(QLatin1String("<section class=\"role\">"));
    ASSERT_GE(alert, 0) << page.toStdString();
    ASSERT_GT(roles, alert);
    const QString alertList = page.mid(alert, roles - alert);
    for (const char* name : {"&lt;script&gt;", "<td class=\"name\">late<", "<td class=\"name\">new<"})
        EXPECT_TRUE(alertList.contains(QLatin1String(name))) << name;
    EXPECT_FALSE(alertList.contains(QLatin1String("back\\slash")));
    EXPECT_EQ(alertList.count(QLatin1String("<td class=\"lost\">")), 1);
    EXPECT_EQ(alertList.count(QLatin1String("<td class=\"late\">")), 1);
    // Roles in order, the devices without one first; the round trip as the client writes it.
    const qsizetype none = page.indexOf(QLatin1String("<h2>No role (2)</h2>"));
    const qsizetype core = page.indexOf(QLatin1String("<h2>core (2)</h2>"));
    const qsizetype edge = page.indexOf(QLatin1String("<h2>edge (1)</h2>"));
    EXPECT_TRUE(roles <= none && none < core && core < edge) << page.toStdString();
    // The round trip comes from the one history row written in SetUp.
    EXPECT_TRUE(page.contains(QLatin1String("<td class=\"rtt\">12.5 ms</td>")));
}

// The pages list the devices in the client's order, IPv6 addresses by number; the metrics take
// them as they come.
TEST(WebDevices, PagesHaveTheListsAddressOrder)
{
    TempInventory inventory(DbEngine::SQLite);
    const QStringList stored {QStringLiteral("2001:db8::10"), QStringLiteral("printer"),
        QStringLiteral("10.0.0.10"), QStringLiteral("2001:db8::9"), QStringLiteral("10.0.0.9"),
        QStringLiteral("::1")};
    for (const QString& address : stored)
        Devices::insert(inventory.connection(), Device {address});
    QStringList listed;
    for (const WebDevice& device : readWebDevices(inventory.connection()))
        listed << device.address;
    // IPv4 numerically, then IPv6 numerically with ::1 first, then names that are not addresses
    // last.
    EXPECT_EQ(listed,
        (QStringList {QStringLiteral("10.0.0.9"), QStringLiteral("10.0.0.10"), QStringLiteral("::1"),
            QStringLiteral("2001:db8::9"), QStringLiteral("2001:db8::10"), QStringLiteral("printer")}));
    // With DeviceOrder::Any only the count is checked, since no order is promised.
    EXPECT_EQ(readWebDevices(inventory.connection(), DeviceOrder::Any).size(), stored.size());
}

// Every server of the inventory in each format: the silent one marked, differing alerts said.
TEST_F(WebPagesTest, EveryServerIsShownWithTheSilentOneMarked)
{
    const QString metrics = QString::fromUtf8(metricsText(FDevices, FServer));
    const QStringList lines = metrics.split(u'\n');
    // The metrics leave host names unescaped for HTML; charlie is 0 because its pass ended an hour
    // ago, and the differing digests d1 and d2 give pulsar_servers_alerts_differ 1.
    for (const QString& line : {QStringLiteral("pulsar_servers 3"),
             QStringLiteral("pulsar_server_up{server=\"ops@alpha:/etc/vigilo/"
                            "vigilo.ini\",host=\"alpha\",sites=\"Nord\"} 1"),
             QStringLiteral("pulsar_server_up{server=\"ops@<i>charlie</i>:/etc/vigilo/"
                            "vigilo.ini\",host=\"<i>charlie</i>\","
                            "sites=\"Nord\"} 0"),
             QStringLiteral("pulsar_servers_alerts_differ 1")})
        EXPECT_TRUE(lines.contains(line)) << "missing: " << line.toStdString() << "\n"
                                          << metrics.toStdString();

    const QString page = QString::fromUtf8(statusPage(FDevices, FServer, QStringLiteral("host"), {}));
    EXPECT_TRUE(page.contains(QLatin1String("3 ping servers, 1 silent"))) << page.toStdString();
    // Process 3700 is 100 plus charlie's 3600 seconds; the name is HTML-escaped and followed by
    // the silent cell.
    EXPECT_TRUE(page.contains(
        QLatin1String("&lt;i&gt;charlie&lt;/i&gt; (site Nord; process 3700)</td><td class=\"lost\">silent")))
        << page.toStdString();
    EXPECT_TRUE(page.contains(QLatin1String("Servers alert differently"))) << page.toStdString();
    EXPECT_FALSE(page.contains(QLatin1String("<i>charlie"))) << page.toStdString();

    const QJsonObject servers
        = QJsonDocument::fromJson(devicesJson(FDevices, FServer, QStringLiteral("host")))
              .object()
              .value(QStringLiteral("servers"))
              .toObject();
    EXPECT_TRUE(servers.value(QStringLiteral("alertsDiffer")).toBool());
    QStringList states;
    for (const QJsonValue& server : servers.value(QStringLiteral("list")).toArray())
        states << server.toObject().value(QStringLiteral("state")).toString();
    // The states follow the order of the roll: alpha, bravo, charlie.
    EXPECT_EQ(states,
        (QStringList {QStringLiteral("pinging"), QStringLiteral("pinging"), QStringLiteral("silent")}));
}

TEST_F(WebPagesTest, JsonGivesTheSameStates)
{
    const QJsonObject root
        = QJsonDocument::fromJson(devicesJson(FDevices, FServer, QStringLiteral("host"))).object();
    const QJsonArray devices = root.value(QStringLiteral("devices")).toArray();
    // All five devices are listed, including the unpinged one, unlike the metrics.
    ASSERT_EQ(devices.size(), 5);
    const struct {
        const char* state;
        QJsonValue up;
        bool alert;
    } expected[] = {
        // In address order: 10.0.0.2 to .5, then 127.0.0.1.
        {"down", false, true},
        {"late", true, true},
        {"normal", true, true},
        {"unmonitored", QJsonValue::Null, false},
        {"normal", true, false},
    };
    for (qsizetype i = 0; i < devices.size(); ++i) {
        const QJsonObject device = devices[i].toObject();
        EXPECT_EQ(device.value(QStringLiteral("state")).toString().toStdString(), expected[i].state) << i;
        EXPECT_EQ(device.value(QStringLiteral("up")), expected[i].up) << i;
        EXPECT_EQ(device.value(QStringLiteral("alert")).toBool(), expected[i].alert) << i;
    }
    const QJsonObject answering = devices[4].toObject();
    // JSON carries the name exactly as stored, with none of the escapes used by the other two
    // formats.
    EXPECT_EQ(answering.value(QStringLiteral("name")).toString(), QStringLiteral("back\\slash \"q\"\n<b>"));
    EXPECT_EQ(answering.value(QStringLiteral("roundTripMs")).toDouble(), 12.5);
    EXPECT_EQ(root.value(QStringLiteral("server"))
                  .toObject()
                  .value(QStringLiteral("lastPass"))
                  .toObject()
                  .value(QStringLiteral("devices")),
        4);
}

} // namespace
