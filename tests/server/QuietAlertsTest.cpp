// What the operators asked of the alerts, as the running server reads it from the shared tables: a
// device in a network namespace of the test's own falls silent during a maintenance window of its
// site and is told once, when the window has ended; an acknowledgement runs the command's "ack"
// once among two servers and clears when the device answers. On SQLite and PostgreSQL (reached
// through its socket, since the servers run inside the namespace).
#include "server/TMainForm.h"

#include "inventory/Acknowledgements.h"
#include "inventory/MaintenanceWindows.h"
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

#include <memory>
#include <vector>

namespace
{

const QDateTime QuietPassTime(QDate(2024, 1, 15), QTime(10, 30, 45));
const QString QuietAddress = QStringLiteral("10.210.0.2");

class QuietAlertsTest : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
        SKIP_UNLESS_NAMESPACES();
        ASSERT_TRUE(FFolder.isValid());
        Clock::setNow(QuietPassTime);
        FHere = std::make_unique<NetNamespace>();
        FPeer = std::make_unique<NetNamespace>();
        NetNamespace::link(*FHere, QStringLiteral("qa"), QStringLiteral("10.210.0.1/24"), *FPeer,
            QStringLiteral("qb"), QStringLiteral("10.210.0.2/24"));
        FInventory = std::make_unique<TempInventory>(GetParam());
        FDevice = Devices::insert(db(),
            Devices::Device {.address = QuietAddress,
                .pingInterval = 60,
                .acceptSlow = 1,
                .name = QStringLiteral("core switch"),
                .site = QStringLiteral("Site A")});
        writeIni();
    }
    void TearDown() override { Clock::reset(); }

    DbConnection& db() { return FInventory->connection(); }
    QString logFile() const { return FFolder.filePath(QStringLiteral("alerts.log")); }

    // The servers run inside the namespace, where 127.0.0.1 is not the database's: PostgreSQL is
    // reached through its socket folder.
    void writeIni()
    {
        QString connection = FInventory->connectionString();
        if (GetParam() == DbEngine::PostgreSQL)
            connection.replace(QStringLiteral("Server=127.0.0.1"),
                QStringLiteral("Server=") + qEnvironmentVariable("VIGILO_TEST_PG_SOCKET_DIR"));
        const QString script = FFolder.filePath(QStringLiteral("record.sh"));
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("echo \"$VIGILO_EVENT|$VIGILO_ADDRESS|$VIGILO_DEVICE|$VIGILO_ACK_BY|$VIGILO_ACK_COMMENT\" "
                   ">> \"$1\"\n");
        file.close();
        SettingsFile::write(FFolder.filePath(QStringLiteral("vigilo.ini")),
            SettingsFile::section(QStringLiteral("Connection"),
                {QStringLiteral("RCT=1"), QStringLiteral("ConnectionString=") + connection,
                    QStringLiteral("NativeLogin=1")})
                + "[Alerts]\nCommand=/bin/sh \"" + script.toUtf8() + "\" \"" + logFile().toUtf8() + "\"\n");
    }

    void answering(bool answers)
    {
        FPeer->setSysctl(QStringLiteral("net.ipv4.icmp_echo_ignore_all"),
            answers ? QStringLiteral("0") : QStringLiteral("1"));
    }

    // Passes of `servers` servers on the inventory, each at these seconds after QuietPassTime, one
    // server after the other; the lines the command wrote so far.
    QStringList passes(const QList<int>& seconds, int servers = 1)
    {
        FHere->run([&] {
            QEventLoop loop;
            std::vector<std::unique_ptr<TMainForm>> forms;
            for (int i = 0; i < servers; ++i) {
                forms.push_back(std::make_unique<TMainForm>(
                    FFolder.filePath(QStringLiteral("vigilo.ini")), QStringLiteral("/opt/pulsar/pulsar")));
                forms.back()->loadSettings();
            }
            for (const int second : seconds) {
                for (auto& form : forms) {
                    Clock::setNow(QuietPassTime.addSecs(second));
                    form->PingDevices();
                    EXPECT_TRUE(QTest::qWaitFor([&] { return form->alerts().idle(); }, 30000));
                }
            }
        });
        QFile file(logFile());
        if (!file.open(QIODevice::ReadOnly))
            return {};
        return QString::fromUtf8(file.readAll()).split(u'\n', Qt::SkipEmptyParts);
    }

    QTemporaryDir FFolder;
    std::unique_ptr<NetNamespace> FHere;
    std::unique_ptr<NetNamespace> FPeer;
    std::unique_ptr<TempInventory> FInventory;
    int FDevice = 0;
};

INSTANTIATE_TEST_SUITE_P(
    Engines, QuietAlertsTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

// The device turns red inside a window of its site: nothing. It is still down when the window ends:
// one "down" at its first attempt after, and no more; its answer then is told as ever.
TEST_P(QuietAlertsTest, AWindowHoldsTheAlertsAndADeviceStillDownAlertsOnceAtItsEnd)
{
    MaintenanceWindow window;
    window.site = QStringLiteral("Site A");
    window.from = QuietPassTime.addSecs(90).toUTC();
    window.to = QuietPassTime.addSecs(200).toUTC();
    MaintenanceWindows::add(db(), window);
    const QString down = QStringLiteral("down|10.210.0.2|core switch||");
    const QString up = QStringLiteral("up|10.210.0.2|core switch||");

    EXPECT_EQ(passes({0}), QStringList());
    answering(false);
    // Late at 61, red at 122 and 183 inside the window, red at 244 after it; a second server
    // started afterwards repeats nothing.
    EXPECT_EQ(passes({61, 122, 183}), QStringList());
    EXPECT_EQ(passes({244}), QStringList {down});
    EXPECT_EQ(passes({305, 366}, 2), QStringList {down});
    answering(true);
    EXPECT_EQ(passes({427}), QStringList({down, up}));
}

// Acknowledged while down, the device is told once with who took it and why, however many servers
// pass; its answer clears the acknowledgement and is told as ever.
TEST_P(QuietAlertsTest, AnAcknowledgementIsToldOnceAmongServersAndClearsWhenTheDeviceAnswers)
{
    const QString down = QStringLiteral("down|10.210.0.2|core switch||");
    const QString ack = QStringLiteral("ack|10.210.0.2|core switch|alice|on it, the \"fan\" failed");
    const QString up = QStringLiteral("up|10.210.0.2|core switch||");
    EXPECT_EQ(passes({0}), QStringList());
    answering(false);
    EXPECT_EQ(passes({61, 122}), QStringList {down});

    Clock::setNow(QuietPassTime.addSecs(150));
    ASSERT_TRUE(Acknowledgements::acknowledge(
        db(), FDevice, QStringLiteral("alice"), QStringLiteral("on it, the \"fan\" failed"), Clock::now()));
    EXPECT_EQ(Acknowledgements::standing(db()).keys(), QList<qint64> {FDevice});
    EXPECT_EQ(passes({183, 244}, 2), QStringList({down, ack}));

    answering(true);
    EXPECT_EQ(passes({305}), QStringList({down, ack, up}));
    EXPECT_TRUE(Acknowledgements::standing(db()).isEmpty());
    DbRows rows = db().run(QStringLiteral("select count(*) from PingAcks"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), 0);
}

// An inventory of an earlier installation, without the tables: the alerts go as they always did.
TEST_P(QuietAlertsTest, WithoutTheTablesTheAlertsGoAsBefore)
{
    db().execute(QStringLiteral("drop table PingAcks"));
    db().execute(QStringLiteral("drop table PingWindows"));
    EXPECT_EQ(passes({0}), QStringList());
    answering(false);
    EXPECT_EQ(passes({61, 122, 183}), QStringList {QStringLiteral("down|10.210.0.2|core switch||")});
}

} // namespace
