// The alerts of the running server: devices in a network namespace of the test's own that answer,
// fall silent (their address removed, echo ignored) and answer again, real SQLite, the
// administrator's command a shell script that writes down what it was given.
#include "server/TMainForm.h"

#include "platform/machine/Clock.h"
#include "tests/support/Devices.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TempInventory.h"

#include <QEventLoop>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using Devices::Device;

namespace
{

const QDateTime PassTime(QDate(2024, 1, 15), QTime(10, 30, 45));

class ServerAlertsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        Clock::setNow(PassTime);
    }
    void TearDown() override { Clock::reset(); }

    QString iniFile() const { return FFolder.filePath(QStringLiteral("vigilo.ini")); }
    QString logFile() const { return FFolder.filePath(QStringLiteral("alerts.log")); }

    // Settings that open the inventory, with the recording command and these [Alerts] lines.
    void writeIni(TempInventory& inventory, const QByteArray& alertLines = {})
    {
        const QString script = FFolder.filePath(QStringLiteral("record.sh"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(
            "log=$1\n"
            "if [ \"$VIGILO_EVENT\" = many ]; then\n"
            "  { echo \"many count=$VIGILO_COUNT down=$VIGILO_DOWN up=$VIGILO_UP\"; cat; } >> \"$log\"\n"
            "else\n"
            "  echo \"$VIGILO_EVENT|$VIGILO_ADDRESS|$VIGILO_DEVICE|$VIGILO_SITE|$VIGILO_ROLE|"
            "$VIGILO_LAST_ANSWER|$VIGILO_TIME\" >> \"$log\"\n"
            "fi\n");
        file.close();
        SettingsFile::write(iniFile(),
            SettingsFile::section(QStringLiteral("Connection"),
                {QStringLiteral("RCT=1"), QStringLiteral("ConnectionString=") + inventory.connectionString(),
                    QStringLiteral("NativeLogin=1")})
                + "[Alerts]\nCommand=/bin/sh \"" + script.toUtf8() + "\" \"" + logFile().toUtf8() + "\"\n"
                + alertLines);
    }

    // A pass at the given seconds after PassTime, and the runs it started ended.
    static bool pass(TMainForm& form, int seconds)
    {
        Clock::setNow(PassTime.addSecs(seconds));
        form.PingDevices();
        return QTest::qWaitFor([&] { return form.alerts().idle(); }, 30000);
    }

    // The lines the command wrote, times without their offset from UTC (the zone of the machine).
    QStringList loggedLines() const
    {
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        static const QRegularExpression offset(
            QStringLiteral("(T\\d\\d:\\d\\d:\\d\\d)(Z|[+-]\\d\\d:\\d\\d)"));
        QString text = QString::fromUtf8(file.readAll());
        return text.replace(offset, QStringLiteral("\\1")).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir FFolder;
};

// One "down" when the device turns red, one "up" on its first answer after, and nothing more: a
// server restarted in between repeats nothing, a device that never answered is down at its first
// attempt and stays so.
TEST_F(ServerAlertsTest, OneDownAndOneUpPerOutageAcrossARestart)
{
    SKIP_UNLESS_NAMESPACES();
    NetNamespace here;
    NetNamespace peer;
    NetNamespace::link(here, QStringLiteral("va"), QStringLiteral("10.208.0.1/24"), peer,
        QStringLiteral("vb"), QStringLiteral("10.208.0.2/24"));
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    Devices::insert(db,
        Device {.address = QStringLiteral("10.208.0.2"),
            .pingInterval = 60,
            .acceptSlow = 1,
            .name = QStringLiteral("core switch"),
            .site = QStringLiteral("Site A"),
            .role = QStringLiteral("Switch")});
    Devices::insert(
        db, Device {.address = QStringLiteral("10.208.0.3"), .name = QStringLiteral("spare printer")});
    writeIni(inventory);
    const QStringList address {QStringLiteral("10.208.0.2/24"), QStringLiteral("dev"), QStringLiteral("vb")};

    QList<QStringList> afterPass;
    here.run([&] {
        // This thread's own event dispatcher: the command's process and its time limit need one.
        QEventLoop loop;
        {
            TMainForm form(iniFile(), QStringLiteral("/opt/pulsar/pulsar"));
            form.loadSettings();
            EXPECT_TRUE(pass(form, 0));
            afterPass << loggedLines();
            peer.ip(QStringList {QStringLiteral("addr"), QStringLiteral("del")} + address);
            EXPECT_TRUE(pass(form, 61)); // late: yellow, not told
            afterPass << loggedLines();
            EXPECT_TRUE(pass(form, 122)); // red
            afterPass << loggedLines();
        }
        TMainForm restarted(iniFile(), QStringLiteral("/opt/pulsar/pulsar"));
        restarted.loadSettings();
        EXPECT_TRUE(pass(restarted, 183));
        afterPass << loggedLines();
        peer.ip(QStringList {QStringLiteral("addr"), QStringLiteral("add")} + address);
        EXPECT_TRUE(pass(restarted, 244));
        afterPass << loggedLines();
    });

    const QString quietDown = QStringLiteral("down|10.208.0.3|spare printer||||2024-01-15T10:30:45");
    const QString down
        = QStringLiteral("down|10.208.0.2|core switch|Site A|Switch|2024-01-15T10:30:45|2024-01-15T10:32:47");
    const QString up
        = QStringLiteral("up|10.208.0.2|core switch|Site A|Switch|2024-01-15T10:34:49|2024-01-15T10:34:49");
    EXPECT_EQ(afterPass,
        QList<QStringList>(
            {{quietDown}, {quietDown}, {quietDown, down}, {quietDown, down}, {quietDown, down, up}}));
}

// A pass in which more devices change than the flood limit runs the command once, with the event
// "many", the counts, and a line for every change on its standard input.
TEST_F(ServerAlertsTest, AFloodIsOneRunWithEveryChangeOnItsInput)
{
    SKIP_UNLESS_NAMESPACES();
    constexpr int Count = 5;
    NetNamespace here;
    NetNamespace peer;
    NetNamespace::link(here, QStringLiteral("va"), QStringLiteral("10.209.0.1/24"), peer,
        QStringLiteral("vb"), QStringLiteral("10.209.0.2/24"));
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    for (int i = 2; i < 2 + Count; ++i) {
        const QString address = QStringLiteral("10.209.0.%1").arg(i);
        if (i > 2)
            peer.ip({QStringLiteral("addr"), QStringLiteral("add"), address + QStringLiteral("/24"),
                QStringLiteral("dev"), QStringLiteral("vb")});
        Devices::insert(
            db, Device {.address = address, .acceptSlow = 1, .name = QStringLiteral("printer\t%1").arg(i)});
    }
    writeIni(inventory, "Flood=4\n");
    // The whole site falls silent at once, and answers again at once.
    const auto ignoreEcho = [&](const char* ignore) {
        peer.setSysctl(QStringLiteral("net.ipv4.icmp_echo_ignore_all"), QString::fromLatin1(ignore));
    };

    QStringList logged;
    here.run([&] {
        QEventLoop loop;
        TMainForm form(iniFile(), QStringLiteral("/opt/pulsar/pulsar"));
        form.loadSettings();
        EXPECT_TRUE(pass(form, 0));
        ignoreEcho("1");
        EXPECT_TRUE(pass(form, 61));
        EXPECT_TRUE(pass(form, 122));
        ignoreEcho("0");
        EXPECT_TRUE(pass(form, 183));
        logged = loggedLines();
    });

    ASSERT_EQ(logged.size(), 2 * (Count + 1)) << logged.join(u'\n').toStdString();
    EXPECT_EQ(logged[0], QStringLiteral("many count=5 down=5 up=0"));
    EXPECT_EQ(logged[Count + 1], QStringLiteral("many count=5 down=0 up=5"));
    QStringList downs = logged.mid(1, Count);
    QStringList ups = logged.mid(Count + 2, Count);
    downs.sort();
    ups.sort();
    for (int i = 0; i < Count; ++i) {
        // A tab in a name would split its line: it reads as a blank.
        const QString device = QStringLiteral("10.209.0.%1\tprinter %1\t\t\t").arg(i + 2);
        EXPECT_EQ(downs[i],
            QStringLiteral("down\t") + device + QStringLiteral("2024-01-15T10:30:45\t2024-01-15T10:32:47"));
        EXPECT_EQ(ups[i],
            QStringLiteral("up\t") + device + QStringLiteral("2024-01-15T10:33:48\t2024-01-15T10:33:48"));
    }
}

} // namespace
