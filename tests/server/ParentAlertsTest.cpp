// The alerts of devices behind a parent, from the running server: a router and ten devices behind
// it in network namespaces of the test's own, the router's link cut and mended, the inventory on
// SQLite and PostgreSQL, the administrator's command a shell script that writes down what it got.
#include "server/TMainForm.h"

#include "server/ParentAlerts.h"

#include "inventory/DeviceParents.h"
#include "platform/machine/Clock.h"
#include "tests/support/Devices.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TempInventory.h"

#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace
{

const QDateTime ParentsPassTime(QDate(2024, 3, 4), QTime(9, 0, 0));

QStringList words(const QString& text)
{
    return text.split(u' ');
}

// A router with devices behind it: this namespace reaches the router at 10.<net>.0.2 directly,
// and the site's addresses 10.<net + 1>.0.2 to .<devices + 1> through it.
struct SiteLab {
    SiteLab(int net, int devices)
    {
        const QString near = QStringLiteral("10.%1.0.").arg(net);
        const QString far = QStringLiteral("10.%1.0.").arg(net + 1);
        NetNamespace::link(here, QStringLiteral("va"), near + QStringLiteral("1/24"), router,
            QStringLiteral("rv"), near + QStringLiteral("2/24"));
        NetNamespace::link(router, QStringLiteral("rs"), far + QStringLiteral("1/24"), site,
            QStringLiteral("sv"), far + QStringLiteral("2/24"));
        router.setSysctl(QStringLiteral("net.ipv4.ip_forward"), QStringLiteral("1"));
        here.ip(words(QStringLiteral("route add ") + far + QStringLiteral("0/24 via ") + near + u'2'));
        site.ip(words(QStringLiteral("route add default via ") + far + u'1'));
        for (int i = 3; i <= devices + 1; ++i)
            site.ip(words(QStringLiteral("addr add %1%2/24 dev sv").arg(far).arg(i)));
    }
    NetNamespace here;
    NetNamespace router;
    NetNamespace site;
};

class ParentAlertsTest : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        Clock::setNow(ParentsPassTime);
    }
    void TearDown() override { Clock::reset(); }

    QString iniFile() const { return FFolder.filePath(QStringLiteral("vigilo.ini")); }
    QString logFile() const { return FFolder.filePath(QStringLiteral("alerts.log")); }

    // The server runs inside a namespace of its own: a PostgreSQL inventory is reached through its
    // socket folder, which the namespace shares with the host.
    void writeIni(TempInventory& inventory) { writeIni(inventory, iniFile(), {}); }
    // Settings at path, with these [Pulsar] lines.
    void writeIni(TempInventory& inventory, const QString& path, const QStringList& pulsarLines)
    {
        QString connection = inventory.connectionString();
        const QString socketFolder = qEnvironmentVariable("VIGILO_TEST_PG_SOCKET_DIR");
        if (inventory.engine() == DbEngine::PostgreSQL)
            connection.replace(QStringLiteral("Server=127.0.0.1"), QStringLiteral("Server=") + socketFolder);
        const QString script = FFolder.filePath(QStringLiteral("record.sh"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("echo \"$VIGILO_EVENT $VIGILO_ADDRESS behind=${VIGILO_BEHIND-unset}\" >> \"$1\"\n");
        file.close();
        SettingsFile::write(path,
            SettingsFile::section(QStringLiteral("Connection"),
                {QStringLiteral("RCT=1"), QStringLiteral("ConnectionString=") + connection,
                    QStringLiteral("NativeLogin=1")})
                + (pulsarLines.isEmpty() ? QByteArray()
                                         : SettingsFile::section(QStringLiteral("Pulsar"), pulsarLines))
                + "[Alerts]\nCommand=/bin/sh \"" + script.toUtf8() + "\" \"" + logFile().toUtf8() + "\"\n");
    }

    static bool pass(TMainForm& form, int seconds)
    {
        Clock::setNow(ParentsPassTime.addSecs(seconds));
        form.PingDevices();
        return QTest::qWaitFor([&] { return form.alerts().idle(); }, 30000);
    }

    // The lines the command wrote, sorted: the runs of one pass go at once, in any order.
    QStringList loggedLines() const
    {
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
        lines.sort();
        return lines;
    }
    static QList<QStringList> sorted(QList<QStringList> lists)
    {
        for (QStringList& list : lists)
            list.sort();
        return lists;
    }

    QTemporaryDir FFolder;
};

INSTANTIATE_TEST_SUITE_P(
    Engines, ParentAlertsTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

// The router's link cut: one "down", the router's, with the ten behind it; none for them. The link
// mended with one device still silent: the router is up, the nine that answer are simply up, the
// silent one is down in its own right, once.
TEST_P(ParentAlertsTest, OneDownForTheRouterAndTheSilentChildDownOnceItIsBack)
{
    SKIP_UNLESS_NAMESPACES();
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    constexpr int Children = 10;
    SiteLab lab(214, Children);
    NetNamespace& here = lab.here;
    NetNamespace& router = lab.router;
    NetNamespace& site = lab.site;
    const QString silentChild = QStringLiteral("10.215.0.%1").arg(Children + 1);

    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    Devices::insert(db, {QStringLiteral("10.214.0.2"), 60});
    for (int i = 2; i <= Children + 1; ++i) {
        const int child = Devices::insert(db, {QStringLiteral("10.215.0.%1").arg(i), 60});
        ASSERT_EQ(DeviceParents::set(db, child, QStringLiteral("10.214.0.2")), QString());
    }
    writeIni(inventory);
    // The router neither answers nor forwards: it and everything behind it fall silent.
    const auto cut = [&](bool off) {
        router.setSysctl(
            QStringLiteral("net.ipv4.icmp_echo_ignore_all"), off ? QStringLiteral("1") : QStringLiteral("0"));
        router.setSysctl(
            QStringLiteral("net.ipv4.ip_forward"), off ? QStringLiteral("0") : QStringLiteral("1"));
    };

    QList<QStringList> afterPass;
    here.run([&] {
        QEventLoop loop;
        TMainForm form(iniFile(), QStringLiteral("/opt/pulsar/pulsar"));
        form.loadSettings();
        EXPECT_TRUE(pass(form, 0));
        afterPass << loggedLines();
        cut(true);
        EXPECT_TRUE(pass(form, 61)); // late: nothing told
        afterPass << loggedLines();
        EXPECT_TRUE(pass(form, 122)); // red
        afterPass << loggedLines();
        site.ip(words(QStringLiteral("addr del %1/24 dev sv").arg(silentChild)));
        cut(false);
        EXPECT_TRUE(pass(form, 183));
        afterPass << loggedLines();
        EXPECT_TRUE(pass(form, 244));
        afterPass << loggedLines();
    });

    const QString routerDown = QStringLiteral("down 10.214.0.2 behind=10");
    const QString routerUp = QStringLiteral("up 10.214.0.2 behind=unset");
    const QString childDown = QStringLiteral("down %1 behind=0").arg(silentChild);
    EXPECT_EQ(afterPass,
        sorted({{}, {}, {routerDown}, {routerDown, routerUp, childDown}, {routerDown, routerUp, childDown}}));
}

// Two servers, one for the router's site and one for the site behind it, judge alike from the
// shared tables, whichever passes first: here the devices' server always does, and sees the
// router silent but not yet red, and back only a pass after the router's server found it so.
TEST_P(ParentAlertsTest, TwoServersOfTwoSitesJudgeAlike)
{
    SKIP_UNLESS_NAMESPACES();
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    constexpr int Children = 10;
    SiteLab lab(216, Children);
    NetNamespace& here = lab.here;
    NetNamespace& router = lab.router;
    NetNamespace& site = lab.site;
    const QString silentChild = QStringLiteral("10.217.0.%1").arg(Children + 1);

    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    Devices::insert(db, {.address = QStringLiteral("10.216.0.2"), .site = QStringLiteral("Core")});
    for (int i = 2; i <= Children + 1; ++i) {
        const int child = Devices::insert(
            db, {.address = QStringLiteral("10.217.0.%1").arg(i), .site = QStringLiteral("Branch")});
        ASSERT_EQ(DeviceParents::set(db, child, QStringLiteral("10.216.0.2")), QString());
    }
    const QString coreIni = FFolder.filePath(QStringLiteral("core.ini"));
    const QString branchIni = FFolder.filePath(QStringLiteral("branch.ini"));
    writeIni(inventory, coreIni, {QStringLiteral("Sites=Core")});
    writeIni(inventory, branchIni, {QStringLiteral("Sites=Branch")});
    const auto cut = [&](bool off) {
        router.setSysctl(
            QStringLiteral("net.ipv4.icmp_echo_ignore_all"), off ? QStringLiteral("1") : QStringLiteral("0"));
        router.setSysctl(
            QStringLiteral("net.ipv4.ip_forward"), off ? QStringLiteral("0") : QStringLiteral("1"));
    };

    QList<QStringList> afterRound;
    here.run([&] {
        QEventLoop loop;
        TMainForm core(coreIni, QStringLiteral("/opt/pulsar/pulsar"));
        TMainForm branch(branchIni, QStringLiteral("/opt/pulsar/pulsar"));
        core.loadSettings();
        branch.loadSettings();
        const auto round = [&](int seconds) {
            EXPECT_TRUE(pass(branch, seconds));
            EXPECT_TRUE(pass(core, seconds));
            afterRound << loggedLines();
        };
        round(0);
        cut(true);
        round(61);
        round(122);
        site.ip(words(QStringLiteral("addr del %1/24 dev sv").arg(silentChild)));
        cut(false);
        round(183);
        round(244);
        round(305);
    });

    const QString routerDown = QStringLiteral("down 10.216.0.2 behind=10");
    const QString routerUp = QStringLiteral("up 10.216.0.2 behind=unset");
    const QString childDown = QStringLiteral("down %1 behind=0").arg(silentChild);
    EXPECT_EQ(afterRound,
        sorted({{}, {}, {routerDown}, {routerDown, routerUp}, {routerDown, routerUp, childDown},
            {routerDown, routerUp, childDown}}));
}

// An inventory of an earlier installation, without the table of parents: the changes go as they
// are, without VIGILO_BEHIND, and the server says once what adds the table.
TEST_P(ParentAlertsTest, AnEarlierInventoryAlertsAsBefore)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam(), TempInventory::Contents::EarlierTables);
    QStringList told;
    ParentAlerts parents([&](const QString& text) { told << text; });
    AlertChange down;
    down.key = Devices::insert(inventory.connection(), {QStringLiteral("10.0.0.1"), 60});
    down.address = QStringLiteral("10.0.0.1");
    for (int pass = 0; pass < 2; ++pass) {
        const QList<AlertChange> changes = parents.settle(inventory.connection(), {down}, {down.key});
        ASSERT_EQ(changes.size(), 1);
        EXPECT_EQ(changes[0].key, down.key);
        EXPECT_EQ(changes[0].behind, -1);
    }
    ASSERT_EQ(told.size(), 1);
    EXPECT_TRUE(told[0].contains(QStringLiteral("has no table DeviceParents"))
        && told[0].contains(QStringLiteral("vigilo-admin upgrade")))
        << told[0].toStdString();
}

} // namespace
