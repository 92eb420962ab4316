// The ping cycle and the settings of the main form, in process: real SQLite (and PostgreSQL
// under scripts/with-postgres), real ICMP to 127.0.0.0/8 and to namespaces the test makes.
#include "server/TMainForm.h"

#include "platform/machine/Clock.h"
#include "inventory/DayCount.h"
#include "settings/Scramble.h"
#include "tests/support/Devices.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/PingWrites.h"
#include "tests/support/QStringPrinters.h"
#include "tests/support/SilentPeer.h"
#include "tests/support/TempInventory.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/SettingsFile.h"
#include <QDir>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

using namespace Qt::StringLiterals;

using Devices::Device;

namespace
{

const QDateTime PassTime(QDate(2024, 1, 15), QTime(10, 30, 45, 678));

class MainFormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FFolder.isValid());
        FRuntimeDir.set(QFile::encodeName(FFolder.path()));
        Clock::setNow(PassTime);
    }
    void TearDown() override { Clock::reset(); }

    QString iniFile() const { return FFolder.filePath(QStringLiteral("vigilo.ini")); }

    // The settings file with the connection lines and the [Pulsar] lines, when there are any.
    void writeIni(const QStringList& connectionLines)
    {
        SettingsFile::write(iniFile(),
            SettingsFile::section(QStringLiteral("Connection"), connectionLines)
                + (FPulsarLines.isEmpty() ? QByteArray()
                                          : SettingsFile::section(QStringLiteral("Pulsar"), FPulsarLines)));
    }

    // A form whose settings open the inventory as written, with every status it shows.
    std::unique_ptr<TMainForm> makeForm(const QStringList& connectionLines)
    {
        writeIni(connectionLines);
        auto form = std::make_unique<TMainForm>(iniFile(), QStringLiteral("/opt/pulsar/pulsar"));
        QObject::connect(
            form.get(), &TMainForm::statusShown, [this](const QString& text) { FStatuses << text; });
        return form;
    }
    std::unique_ptr<TMainForm> makeForm(TempInventory& inventory)
    {
        return makeForm(
            {QStringLiteral("RCT=1"), QStringLiteral("ConnectionString=") + inventory.connectionString(),
                QStringLiteral("NativeLogin=1")});
    }

    // The fifteen ticks to the next pass, at the given seconds after PassTime; answers the last
    // status the form showed on the way (statuses shown before are cleared first).
    QString runPass(TMainForm& form, int seconds)
    {
        FStatuses.clear();
        Clock::setNow(PassTime.addSecs(seconds));
        for (int tick = 0; tick < 15; ++tick)
            form.WMTimer();
        return FStatuses.value(FStatuses.size() - 1);
    }

    QTemporaryDir FFolder;
    ScopedEnv FRuntimeDir {"XDG_RUNTIME_DIR"};
    QStringList FStatuses;
    QStringList FPulsarLines;
};

// The same pass one echo request at a time and with many in flight: the rows it writes are the
// same.
class MainFormPaceTest : public MainFormTest, public ::testing::WithParamInterface<int>
{
protected:
    void SetUp() override
    {
        MainFormTest::SetUp();
        FPulsarLines = {QStringLiteral("Parallel=%1").arg(GetParam())};
    }
};

INSTANTIATE_TEST_SUITE_P(Pace, MainFormPaceTest, ::testing::Values(1, 1000),
    [](const auto& info) { return info.param > 1 ? "Parallel" : "Sequential"; });

} // namespace

TEST_F(MainFormTest, PassRunsOnTheFirstTickAndThenEveryFifteenth)
{
    // No settings: every pass fails at once with "Update: ", which is all this test needs.
    auto form = makeForm(QStringList());
    form->WMServerRestart();
    EXPECT_EQ(form->CountDown, 0);
    EXPECT_TRUE(form->timerActive());

    QList<int> passTicks;
    for (int tick = 1; tick <= 31; ++tick) {
        const qsizetype before = FStatuses.size();
        form->WMTimer();
        if (FStatuses.size() > before)
            passTicks << tick;
        if (tick == 1) {
            EXPECT_EQ(form->CountDown, 15);
        }
    }
    EXPECT_EQ(passTicks, QList<int>({1, 16, 31}));
    EXPECT_TRUE(FStatuses.last().startsWith(QStringLiteral("Update: "))) << FStatuses.last().toStdString();
    EXPECT_TRUE(form->timerActive());

    // A restart a few ticks after a pass brings the next one on the next tick.
    form->WMTimer();
    form->WMTimer();
    form->WMServerRestart();
    const qsizetype before = FStatuses.size();
    form->WMTimer();
    EXPECT_GT(FStatuses.size(), before);

    // Stop: timer off, status, countdown as it was.
    const int countDown = form->CountDown;
    form->WMServerStop();
    EXPECT_FALSE(form->timerActive());
    EXPECT_EQ(form->CountDown, countDown);
    EXPECT_EQ(FStatuses.last(), QStringLiteral("Ping Server Stopped"));
    EXPECT_EQ(form->Hint(), QStringLiteral("Ping Server Stopped"));
}

TEST_P(MainFormPaceTest, PassWritesWhatEachDeviceEarned)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    const double passTime = toDayCount(QDateTime(QDate(2024, 1, 15), QTime(10, 30, 45)));
    const double earlier = toDayCount(QDateTime(QDate(2024, 1, 14), QTime(9, 0, 0)));

    const int answered = Devices::insert(db, Device {QStringLiteral("127.0.0.1"), 60, 0, {}, earlier});
    const int slow = Devices::insert(db, Device {QStringLiteral("127.0.0.2"), 30, 1, earlier, {}});
    const int justDue
        = Devices::insert(db, Device {QStringLiteral("127.0.0.3"), 120, 0, passTime - 1.0 / 86400, {}});
    const int unresolved
        = Devices::insert(db, Device {QStringLiteral("no such device"), 300, 0, {}, earlier});
    const int notYetDue = Devices::insert(db, Device {QStringLiteral("127.0.0.4"), 60, 0, passTime, {}});
    const int never = Devices::insert(db, Device {QStringLiteral("127.0.0.5"), 0, 0, {}, {}});
    const int negative = Devices::insert(db, Device {QStringLiteral("127.0.0.6"), -5, 0, {}, {}});

    auto form = makeForm(inventory);
    form->WMServerRestart();
    form->WMTimer();

    EXPECT_EQ(form->PingTime, passTime) << "the pass time drops the milliseconds";
    EXPECT_TRUE(FStatuses.contains(QStringLiteral("Pinging 4 Device(s)")))
        << FStatuses.join(u'|').toStdString();
    EXPECT_TRUE(FStatuses.contains(
        QStringLiteral("Pinger: Cannot resolve host name \"no such device\": Name or service not known")))
        << FStatuses.join(u'|').toStdString();
    EXPECT_FALSE(FStatuses.last().startsWith(QStringLiteral("Update: "))) << FStatuses.last().toStdString();

    const struct {
        int key;
        int interval;
        bool answers;
        QVariant lastPingBefore;
    } tried[] = {
        {answered, 60, true, earlier},
        {slow, 30, true, {}},
        {justDue, 120, true, {}},
        {unresolved, 300, false, earlier},
    };
    for (const auto& t : tried) {
        const auto row = Devices::read(db, t.key);
        EXPECT_EQ(row.pingedAt.toDouble(), passTime) << t.key;
        EXPECT_EQ(row.nextPing.toDouble(), addSeconds(passTime, t.interval)) << t.key;
        if (t.answers) {
            EXPECT_EQ(row.lastPing.toDouble(), passTime) << t.key;
        } else {
            EXPECT_EQ(row.lastPing, t.lastPingBefore) << t.key;
        }
    }
    // 60 seconds later, to the second.
    EXPECT_EQ(fromDayCount(Devices::read(db, answered).nextPing.toDouble()),
        QDateTime(QDate(2024, 1, 15), QTime(10, 31, 45)));

    for (int key : {notYetDue, never, negative}) {
        const auto row = Devices::read(db, key);
        EXPECT_TRUE(row.pingedAt.isNull()) << key;
        EXPECT_TRUE(row.lastPing.isNull()) << key;
    }
    EXPECT_EQ(Devices::read(db, notYetDue).nextPing.toDouble(), passTime);

    // The device whose NextPing equalled the pass time is due in a later pass.
    Clock::setNow(PassTime.addSecs(15));
    form->WMServerRestart();
    form->WMTimer();
    EXPECT_EQ(Devices::read(db, notYetDue).pingedAt.toDouble(), nowDayCount());
}

TEST_F(MainFormTest, EmptyResultWritesNothing)
{
    TempInventory inventory(DbEngine::SQLite);
    const int key
        = Devices::insert(inventory.connection(), Device {QStringLiteral("127.0.0.1"), 0, 0, {}, {}});
    auto form = makeForm(inventory);
    form->WMServerRestart();
    form->WMTimer();
    EXPECT_EQ(FStatuses, QStringList {QStringLiteral("Pinging 0 Device(s)")});
    EXPECT_EQ(form->Hint(), QStringLiteral("Pinging 0 Device(s)"));
    EXPECT_TRUE(Devices::read(inventory.connection(), key).pingedAt.isNull());
}

TEST_F(MainFormTest, SettingsAreReadOnEveryRestart)
{
    TempInventory inventory(DbEngine::SQLite);
    const QString plain = inventory.connectionString();
    const QString scrambled = ScrambleText(plain);
    const struct {
        QStringList lines;
        QString userName;
        QString password;
        bool nativeLogin;
        bool opens;
    } cases[] = {
        // Written as is.
        {{u"RCT=1"_s, u"ConnectionString="_s + plain, u"UserName=alice"_s, u"Password=s3cret"_s,
             u"NativeLogin=1"_s},
            u"alice"_s, u"s3cret"_s, true, true},
        // Scrambled: connection string and password are unscrambled. A missing UserName keeps the
        // previous one.
        {{u"ConnectionString="_s + scrambled, u"Password="_s + ScrambleText(u"pa55"_s), u"NativeLogin=0"_s},
            u"alice"_s, u"pa55"_s, false, true},
        // "NativeLogon" is the client's key and means nothing here.
        {{u"RCT=0"_s, u"ConnectionString="_s + scrambled, u"UserName=bob"_s, u"NativeLogon=1"_s}, u"bob"_s,
            u""_s, false, true},
        // Plain text where scrambled text belongs does not unscramble: no connection at all, and
        // the pass says so (see the settings fault tests).
        {{u"ConnectionString="_s + plain, u"UserName=carol"_s}, u"bob"_s, u""_s, false, false},
    };
    auto form = makeForm(QStringList());
    for (const auto& c : cases) {
        SettingsFile::write(iniFile(), SettingsFile::section(QStringLiteral("Connection"), c.lines));
        FStatuses.clear();
        form->WMServerRestart();
        EXPECT_EQ(form->loadedLogin().userName, c.userName) << c.lines.join(u';').toStdString();
        EXPECT_EQ(form->loadedLogin().password, c.password) << c.lines.join(u';').toStdString();
        EXPECT_EQ(form->loadedLogin().nativeLogin, c.nativeLogin) << c.lines.join(u';').toStdString();
        form->WMTimer();
        ASSERT_FALSE(FStatuses.isEmpty());
        EXPECT_EQ(FStatuses.last() == QStringLiteral("Pinging 0 Device(s)"), c.opens)
            << c.lines.join(u';').toStdString() << " -> " << FStatuses.last().toStdString();
    }
    // A new server starts with an empty user name.
    auto fresh = makeForm(QStringList {QStringLiteral("RCT=1")});
    fresh->WMServerRestart();
    EXPECT_EQ(fresh->loadedLogin().userName, QString());
}

TEST_F(MainFormTest, UnreachableDatabaseIsRetriedAndComesBack)
{
    // The inventory's folder does not exist yet: every pass fails, none writes.
    const QString later = FFolder.filePath(QStringLiteral("later/inventory.db"));
    auto form = makeForm({QStringLiteral("RCT=1"),
        QStringLiteral("ConnectionString=Provider=SQLite;Data Source=later/inventory.db"),
        QStringLiteral("NativeLogin=1")});
    form->WMServerRestart();
    form->WMTimer();
    ASSERT_TRUE(FStatuses.last().startsWith(QStringLiteral("Update: "))) << FStatuses.last().toStdString();
    EXPECT_TRUE(form->timerActive());

    ASSERT_TRUE(QDir().mkpath(QFileInfo(later).absolutePath()));
    TempInventory inventory(later);
    DbConnection& db = inventory.connection();
    const int key = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});

    EXPECT_EQ(runPass(*form, 0), QStringLiteral("Pinging 1 Device(s)"));
    EXPECT_EQ(Devices::read(db, key).lastPing.toDouble(), form->PingTime);
}

TEST_F(MainFormTest, LostConnectionIsOpenedAgainByTheNextPass)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
    TempInventory inventory(DbEngine::PostgreSQL);
    DbConnection& db = inventory.connection();
    const int key = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    auto form = makeForm(inventory);
    form->WMServerRestart();
    form->WMTimer();
    ASSERT_EQ(FStatuses.last(), QStringLiteral("Pinging 1 Device(s)"));

    // The database server drops the server's session between two passes, as a restart of the
    // database would: the next pass finds it so before it starts and opens a new one, instead
    // of failing on it and leaving the recovery to the pass after.
    const auto terminate = [&] {
        db.execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                  "where datname = current_database() and pid <> pg_backend_pid()"));
    };
    terminate();
    EXPECT_EQ(runPass(*form, 120), QStringLiteral("Pinging 1 Device(s)"));
    EXPECT_EQ(Devices::read(db, key).pingedAt.toDouble(), nowDayCount());
    ASSERT_EQ(FStatuses.size(), 3) << FStatuses.join(u'|').toStdString();
    EXPECT_TRUE(FStatuses[0].startsWith(QStringLiteral("Update: lost the connection to PostgreSQL")));
    EXPECT_TRUE(FStatuses[1].startsWith(QStringLiteral("Connected again to PostgreSQL")));

    // A stop's last write to the server's row keeps its failure to itself, and after it the
    // driver holds the connection closed: the loss is told all the same, and the return.
    terminate();
    FStatuses.clear();
    form->WMServerStop();
    ASSERT_EQ(FStatuses.size(), 2) << FStatuses.join(u'|').toStdString();
    EXPECT_TRUE(FStatuses[0].startsWith(QStringLiteral("Update: lost the connection to PostgreSQL")));
    form->WMServerRestart();
    EXPECT_EQ(runPass(*form, 240), QStringLiteral("Pinging 1 Device(s)"));
    ASSERT_EQ(FStatuses.size(), 2) << FStatuses.join(u'|').toStdString();
    EXPECT_TRUE(FStatuses[0].startsWith(QStringLiteral("Connected again to PostgreSQL")));
}

// The database drops the connection and stays out of reach for a while (here: the settings now
// name a port nobody listens on): one status says the connection is lost, the passes that fail to
// open it again show why in the hint only, and one status says it is back.
TEST_F(MainFormTest, ALostConnectionIsToldOnceUntilItIsBack)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
    TempInventory inventory(DbEngine::PostgreSQL);
    DbConnection& db = inventory.connection();
    Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    auto form = makeForm(inventory);
    form->WMServerRestart();
    form->WMTimer();
    ASSERT_EQ(FStatuses.last(), QStringLiteral("Pinging 1 Device(s)"));

    FStatuses.clear();
    db.execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                              "where datname = current_database() and pid <> pg_backend_pid()"));
    QString unreachable = inventory.connectionString();
    unreachable.replace(QRegularExpression(QStringLiteral("Port=\\d+")), QStringLiteral("Port=1"));
    writeIni({QStringLiteral("RCT=1"), QStringLiteral("ConnectionString=") + unreachable,
        QStringLiteral("NativeLogin=1")});
    form->WMServerRestart();
    ASSERT_EQ(FStatuses.size(), 1);
    EXPECT_TRUE(FStatuses[0].startsWith(QStringLiteral("Update: lost the connection to PostgreSQL database")))
        << FStatuses[0].toStdString();
    for (int seconds : {20, 40}) {
        EXPECT_EQ(runPass(*form, seconds), QString()) << seconds;
        EXPECT_TRUE(form->Hint().startsWith(QStringLiteral("Update: "))) << form->Hint().toStdString();
    }

    writeIni({QStringLiteral("RCT=1"), QStringLiteral("ConnectionString=") + inventory.connectionString(),
        QStringLiteral("NativeLogin=1")});
    form->WMServerRestart();
    runPass(*form, 120);
    ASSERT_EQ(FStatuses.size(), 2) << FStatuses.join(u'|').toStdString();
    EXPECT_TRUE(FStatuses[0].startsWith(QStringLiteral("Connected again to PostgreSQL database")))
        << FStatuses[0].toStdString();
    EXPECT_EQ(FStatuses[1], QStringLiteral("Pinging 1 Device(s)"));
}

TEST_F(MainFormTest, StopOrRestartInTheMiddleOfAPass)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    const int first = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    const int second = Devices::insert(db, Device {QStringLiteral("127.0.0.2")});

    // A stop handled between the two devices ends the pass there; the cycle stays stopped and
    // the status says so, not "Update: " from a write into the closed connection.
    auto form = makeForm(inventory);
    form->WMServerRestart();
    form->postMessage(TMainForm::WM_SERVER_STOP);
    form->WMTimer();
    EXPECT_FALSE(form->timerActive());
    EXPECT_EQ(FStatuses,
        QStringList({QStringLiteral("Pinging 2 Device(s)"), QStringLiteral("Ping Server Stopped")}));
    EXPECT_EQ(form->Hint(), QStringLiteral("Ping Server Stopped"));
    EXPECT_FALSE(Devices::read(db, first).pingedAt.isNull());
    EXPECT_TRUE(Devices::read(db, second).pingedAt.isNull());

    // After a restart the next pass follows on the next tick and finds the second device due.
    Devices::setNextPing(db, first, {});
    FStatuses.clear();
    form->WMServerRestart();
    form->postMessage(TMainForm::WM_SERVER_RESTART);
    form->WMTimer();
    EXPECT_TRUE(form->timerActive());
    const qsizetype before = FStatuses.size();
    form->WMTimer();
    EXPECT_GT(FStatuses.size(), before);
    EXPECT_EQ(FStatuses.last(), QStringLiteral("Pinging 1 Device(s)"));
    EXPECT_FALSE(Devices::read(db, second).pingedAt.isNull());
}

TEST_F(MainFormTest, StopOrRestartInTheMiddleOfAParallelPass)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    constexpr int Count = 100;
    std::vector<int> keys;
    for (int i = 0; i < Count; ++i)
        keys.push_back(Devices::insert(db, Device {QStringLiteral("127.0.1.%1").arg(i + 1)}));
    // Fifty requests a second: the whole pass would take two seconds.
    FPulsarLines = {QStringLiteral("Parallel=1000"), QStringLiteral("Rate=50")};
    auto form = makeForm(inventory);
    form->WMServerRestart();
    QTimer::singleShot(300, form.get(), [&form] { form->Stop1Click(); });
    form->WMTimer();

    // The stop ended the pass; what was answered before it is written, the rest waits.
    EXPECT_FALSE(form->timerActive());
    EXPECT_EQ(FStatuses,
        QStringList({QStringLiteral("Pinging 100 Device(s)"), QStringLiteral("Ping Server Stopped")}));
    const int tried = Devices::checkTriedAnswered(db, QList<int>(keys.begin(), keys.end()));
    EXPECT_GT(tried, 0);
    EXPECT_LT(tried, Count);

    // A restart in the middle ends the pass too, under which it closed the connection; the
    // cycle runs on.
    FStatuses.clear();
    form->WMServerRestart();
    QTimer::singleShot(300, form.get(), [&form] { form->Restart1Click(); });
    form->WMTimer();
    EXPECT_TRUE(form->timerActive());
    ASSERT_FALSE(FStatuses.isEmpty());
    EXPECT_TRUE(FStatuses.last().startsWith(QStringLiteral("Update: ")))
        << FStatuses.join(u'|').toStdString();
    int untried = 0;
    for (int key : keys)
        untried += Devices::read(db, key).pingedAt.isNull();
    EXPECT_GT(untried, 0);
    EXPECT_LT(untried, Count - tried);
}

TEST_P(MainFormPaceTest, UnansweredDevicesWaitByAcceptSlow)
{
    SKIP_UNLESS_NAMESPACES();
    // The server side pings from one namespace a peer in another that ignores echo requests.
    const SilentPeer network(QStringLiteral("10.201.0"));

    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    const double earlier = toDayCount(QDateTime(QDate(2024, 1, 14), QTime(9, 0, 0)));
    const int quick = Devices::insert(db, Device {QStringLiteral("10.201.0.2"), 60, 0, {}, earlier});
    const int slow = Devices::insert(db, Device {QStringLiteral("10.201.0.2"), 60, 1, {}, {}});
    const int own = Devices::insert(db, Device {QStringLiteral("10.201.0.1")});
    writeIni({QStringLiteral("RCT=1"), QStringLiteral("ConnectionString=") + inventory.connectionString(),
        QStringLiteral("NativeLogin=1")});

    qint64 elapsed = 0;
    QStringList statuses;
    network.here.run([&] {
        TMainForm form(iniFile(), QStringLiteral("/opt/pulsar/pulsar"));
        QObject::connect(&form, &TMainForm::statusShown, [&](const QString& text) { statuses << text; });
        form.loadSettings();
        QElapsedTimer timer;
        timer.start();
        form.PingDevices();
        elapsed = timer.elapsed();
    });
    EXPECT_EQ(statuses, QStringList {QStringLiteral("Pinging 3 Device(s)")});
    // Waited 100 ms for one and 500 ms for the other: one after the other, or side by side.
    EXPECT_GE(elapsed, GetParam() > 1 ? 500 : 590);

    const double passTime = toDayCount(QDateTime(QDate(2024, 1, 15), QTime(10, 30, 45)));
    for (int key : {quick, slow, own})
        EXPECT_EQ(Devices::read(db, key).pingedAt.toDouble(), passTime) << key;
    EXPECT_EQ(Devices::read(db, quick).lastPing.toDouble(), earlier);
    EXPECT_TRUE(Devices::read(db, slow).lastPing.isNull());
    EXPECT_EQ(Devices::read(db, own).lastPing.toDouble(), passTime);
}

TEST_F(MainFormTest, HugeIntervalsAndHostileAddresses)
{
    TempInventory inventory(DbEngine::SQLite);
    DbConnection& db = inventory.connection();
    const double passTime = toDayCount(QDateTime(QDate(2024, 1, 15), QTime(10, 30, 45)));
    // Beyond 32 bits an interval neither wraps to negative (due on every pass) nor to 60 s.
    const struct {
        qint64 stored;
        int used;
    } intervals[] = {
        {2147483647, 2147483647},
        {2147483648LL, 2147483647},
        {4294967356LL, 2147483647},
        {9223372036854775807LL, 2147483647},
    };
    QList<int> keys;
    for (const auto& i : intervals)
        keys << Devices::insert(db, Device {QStringLiteral("127.0.0.1"), i.stored, 0, {}, {}});
    // Addresses that do not resolve end up in the status: one of 10,000 characters, one with the
    // escape sequences that would retitle and clear a terminal.
    Devices::insert(db, Device {QString(10000, u'a')});
    Devices::insert(db, Device {QStringLiteral("x\x1b]0;owned\x07\x1b[2J")});

    auto form = makeForm(inventory);
    form->WMServerRestart();
    form->WMTimer();
    for (qsizetype i = 0; i < keys.size(); ++i) {
        const auto row = Devices::read(db, keys[i]);
        EXPECT_EQ(row.pingedAt.toDouble(), passTime) << intervals[i].stored;
        EXPECT_EQ(row.nextPing.toDouble(), addSeconds(passTime, intervals[i].used)) << intervals[i].stored;
        EXPECT_GT(row.nextPing.toDouble(), row.pingedAt.toDouble()) << intervals[i].stored;
    }

    // The next pass finds none of them due again.
    runPass(*form, 120);
    EXPECT_EQ(FStatuses.value(0), QStringLiteral("Pinging 2 Device(s)"));

    ASSERT_EQ(FStatuses.size(), 3) << FStatuses.join(u'|').toStdString();
    for (const QString& status : FStatuses) {
        EXPECT_LE(status.size(), 1000);
        for (QChar c : status)
            EXPECT_NE(c.category(), QChar::Other_Control) << status.left(80).toStdString();
    }
    EXPECT_TRUE(FStatuses.contains(QStringLiteral(
        "Pinger: Cannot resolve host name \"x\\x1B]0;owned\\x07\\x1B[2J\": Name or service not known")))
        << FStatuses.join(u'|').toStdString();
    EXPECT_LE(form->Hint().size(), 1000 + 60);
}
namespace
{

class MainFormEngineTest : public MainFormTest, public ::testing::WithParamInterface<DbEngine>
{
};

} // namespace

TEST_P(MainFormEngineTest, DeviceDeletedDuringAPassIsSkipped)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const int first = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    const int deleted = Devices::insert(db, Device {QStringLiteral("127.0.0.2")});
    const int unresolved = Devices::insert(db, Device {QStringLiteral("no such device")});
    const int last = Devices::insert(db, Device {QStringLiteral("127.0.0.3")});
    // Tried without an answer: its earlier answer stays.
    const double earlier = 45000.123456789012;
    const int kept
        = Devices::insert(db, Device {QStringLiteral("no such device either"), 90, 0, {}, earlier});

    auto form = makeForm(inventory);
    form->WMServerRestart();
    // An operator deletes two devices once the pass has begun: one that answers, and one whose
    // error path would write it.
    QTimer::singleShot(0, [&] {
        db.execute(QStringLiteral("delete from AssetList where AutoInc in (?, ?)"), {deleted, unresolved});
    });
    form->WMTimer();

    const QString pinger
        = QStringLiteral("Pinger: Cannot resolve host name \"no such device\": Name or service not known");
    // The two names are looked up side by side: their statuses come in the order of the answers.
    ASSERT_EQ(FStatuses.size(), 3) << FStatuses.join(u'|').toStdString();
    EXPECT_EQ(FStatuses[0], QStringLiteral("Pinging 5 Device(s)"));
    EXPECT_EQ(QSet<QString>(FStatuses.begin() + 1, FStatuses.end()),
        QSet<QString>({pinger,
            QStringLiteral(
                "Pinger: Cannot resolve host name \"no such device either\": Name or service not known")}));
    for (int key : {first, last}) {
        const auto row = Devices::read(db, key);
        EXPECT_EQ(row.pingedAt.toDouble(), form->PingTime) << key;
        EXPECT_EQ(row.lastPing.toDouble(), form->PingTime) << key;
        EXPECT_EQ(row.nextPing.toDouble(), addSeconds(form->PingTime, 60)) << key;
    }
    const auto row = Devices::read(db, kept);
    EXPECT_EQ(row.pingedAt.toDouble(), form->PingTime);
    EXPECT_EQ(row.lastPing.toDouble(), earlier);
    EXPECT_EQ(row.nextPing.toDouble(), addSeconds(form->PingTime, 90));
    DbRows count = db.run(QStringLiteral("select count(*) from AssetList"));
    ASSERT_TRUE(count.next());
    EXPECT_EQ(count.value(0).toInt(), 3);
}

INSTANTIATE_TEST_SUITE_P(
    Engines, MainFormEngineTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

// A server with Sites pings the devices of those sites only, a name matched exactly, one with a
// comma in double quotes; without it, every site.
TEST_P(MainFormEngineTest, SitesChooseTheDevicesPinged)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const QVariant sites[] = {u"North"_s, u"Lyon, Gare"_s, u"South"_s, QVariant(), u"north"_s};
    QList<int> keys;
    for (int i = 0; i < 5; ++i) {
        Device device {QStringLiteral("127.0.0.%1").arg(i + 1)};
        device.site = sites[i];
        keys << Devices::insert(db, device);
    }
    const struct {
        const char* line;
        QList<bool> pinged;
    } cases[] = {
        {"", {true, true, true, true, true}},
        {"Sites=North, \"Lyon, Gare\"", {true, true, false, false, false}},
        {"Sites=South,Nowhere", {false, false, true, false, false}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        db.execute(QStringLiteral("update AssetList set PingedAt = null, NextPing = null, LastPing = null"));
        FStatuses.clear();
        FPulsarLines
            = QString::fromUtf8(c.line).isEmpty() ? QStringList() : QStringList {QString::fromUtf8(c.line)};
        auto form = makeForm(inventory);
        form->WMServerRestart();
        form->WMTimer();
        QList<bool> pinged;
        for (int key : keys)
            pinged << !Devices::read(db, key).pingedAt.isNull();
        EXPECT_EQ(pinged, c.pinged);
        EXPECT_EQ(FStatuses, QStringList {QStringLiteral("Pinging %1 Device(s)").arg(c.pinged.count(true))});
    }
}

// SIGTERM or a restart in the middle of a pass: what was answered is written, the devices
// claimed and not written are given back at once, and the next pass (of the restarted server or
// of the next process) takes exactly those: every device written once.
TEST_P(MainFormEngineTest, SigtermOrRestartGivesBackWhatItDidNotWriteAndNothingTwice)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    enum class End { Sigterm, Restart };
    for (const End end : {End::Sigterm, End::Restart}) {
        SCOPED_TRACE(end == End::Sigterm ? "SIGTERM" : "restart");
        TempInventory inventory(GetParam());
        DbConnection& db = inventory.connection();
        constexpr int Count = 100;
        for (int i = 0; i < Count; ++i)
            Devices::insert(db, Device {QStringLiteral("127.0.1.%1").arg(i + 1)});
        PingWrites writes(db);
        // Fifty requests a second: the whole pass would take two seconds.
        FPulsarLines = {QStringLiteral("Parallel=1000"), QStringLiteral("Rate=50")};
        auto form = makeForm(inventory);
        form->WMServerRestart();
        QTimer::singleShot(300, form.get(), [&form, end] {
            if (end == End::Sigterm)
                form->terminate();
            else
                form->Restart1Click();
        });
        form->WMTimer();
        const qsizetype written = writes.perDevice().size();
        EXPECT_GT(written, 0);
        EXPECT_LT(written, Count);
        EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from AssetList where NextPing is null")),
            Count - written);

        FStatuses.clear();
        if (end == End::Sigterm) {
            form.reset();
            form = makeForm(inventory);
            form->WMServerRestart();
        }
        form->WMTimer();
        EXPECT_EQ(FStatuses.value(0), QStringLiteral("Pinging %1 Device(s)").arg(Count - written));
        const QHash<qint64, int> perDevice = writes.perDevice();
        EXPECT_EQ(perDevice.size(), Count);
        EXPECT_EQ(std::count(perDevice.cbegin(), perDevice.cend(), 1), Count);
    }
}

TEST_F(MainFormTest, InventoryFileChangedUnderTheServer)
{
    enum class Change { Deleted, Replaced, Truncated, TruncatedThenReplaced };
    // A fresh inventory at the path with one due device; answers the device's key.
    const auto makeInventory = [&](const QString& path, const QString& address) {
        TempInventory inventory(path);
        return Devices::insert(inventory.connection(), Device {address});
    };
    for (const Change change :
        {Change::Deleted, Change::Replaced, Change::Truncated, Change::TruncatedThenReplaced}) {
        SCOPED_TRACE(int(change));
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("inventory.db"));
        makeInventory(file, QStringLiteral("127.0.0.1"));
        FStatuses.clear();
        auto form = makeForm(
            {QStringLiteral("RCT=1"), QStringLiteral("ConnectionString=Provider=SQLite;Data Source=") + file,
                QStringLiteral("NativeLogin=1")});
        form->WMServerRestart();
        form->WMTimer();
        ASSERT_EQ(FStatuses.value(0), QStringLiteral("Pinging 1 Device(s)"));

        int key = 0;
        QString said;
        switch (change) {
        case Change::Deleted:
            for (const char* suffix : {"", "-wal", "-shm"})
                QFile::remove(file + QLatin1String(suffix));
            said = runPass(*form, 120);
            EXPECT_TRUE(said.startsWith(QStringLiteral("Update: "))) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("deleted"))) << said.toStdString();
            key = makeInventory(file, QStringLiteral("127.0.0.2"));
            break;
        case Change::Replaced:
            key = makeInventory(file + QStringLiteral(".new"), QStringLiteral("127.0.0.2"));
            ASSERT_EQ(::rename(QFile::encodeName(file + QStringLiteral(".new")).constData(),
                          QFile::encodeName(file).constData()),
                0);
            said = runPass(*form, 120);
            EXPECT_TRUE(said.startsWith(QStringLiteral("Update: "))) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("replaced"))) << said.toStdString();
            break;
        case Change::Truncated:
            ASSERT_TRUE(QFile::resize(file, 0));
            said = runPass(*form, 120);
            EXPECT_TRUE(said.startsWith(QStringLiteral("Update: "))) << said.toStdString();
            EXPECT_TRUE(said.contains(QStringLiteral("truncated"))) << said.toStdString();
            key = makeInventory(file, QStringLiteral("127.0.0.2"));
            break;
        case Change::TruncatedThenReplaced:
            // The old connection's pages must not reach the file moved into place afterwards.
            ASSERT_TRUE(QFile::resize(file, 0));
            said = runPass(*form, 120);
            EXPECT_TRUE(said.contains(QStringLiteral("truncated"))) << said.toStdString();
            key = makeInventory(folder.filePath(QStringLiteral("other.db")), QStringLiteral("127.0.0.2"));
            ASSERT_EQ(::rename(QFile::encodeName(folder.filePath(QStringLiteral("other.db"))).constData(),
                          QFile::encodeName(file).constData()),
                0);
            break;
        }
        // The pass after the file is back opens it.
        EXPECT_EQ(runPass(*form, 240), QStringLiteral("Pinging 1 Device(s)"));
        const double passTime = nowDayCount();
        // The server ends: the file at the path is still sound and holds what the pass wrote.
        form.reset();
        DbConnection db;
        db.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + file);
        db.open();
        DbRows check = db.run(QStringLiteral("pragma integrity_check"));
        ASSERT_TRUE(check.next());
        EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
        const auto row = Devices::read(db, key);
        EXPECT_EQ(row.pingedAt.toDouble(), passTime);
        EXPECT_EQ(row.lastPing.toDouble(), passTime);
    }
}

TEST_P(MainFormEngineTest, RowsOfARunningPassAreCommittedBeforeALongWait)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    // Two quick devices, then a slow one: its wait of up to 500 ms would keep the rows of the
    // first two from readers for longer than a quarter second, so they are committed first.
    const int first = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    const int second = Devices::insert(db, Device {QStringLiteral("127.0.0.2")});
    const int slow = Devices::insert(db, Device {QStringLiteral("127.0.0.3"), 60, 1, {}, {}});

    auto form = makeForm(inventory);
    form->WMServerRestart();
    // What another program sees of the rows at each stop between two devices.
    QList<QList<bool>> seen;
    QTimer reader;
    QObject::connect(&reader, &QTimer::timeout, [&] {
        QList<bool> written;
        for (int key : {first, second, slow})
            written << !Devices::read(db, key).pingedAt.isNull();
        seen << written;
    });
    reader.start(0);
    form->WMTimer();
    reader.stop();

    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[2], QList<bool>({true, true, false})) << "rows held back over the slow device's wait";
    for (int key : {first, second, slow})
        EXPECT_EQ(Devices::read(db, key).lastPing.toDouble(), form->PingTime) << key;
}

TEST_F(MainFormTest, DamagedInventoryFileIsSaidPlainly)
{
    const struct {
        const char* name;
        qint64 from; // where the garbage starts: the header, or the pages after the first
    } cases[] = {{"header", 0}, {"pages", 4096}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir folder;
        const QString file = folder.filePath(QStringLiteral("inventory.db"));
        {
            TempInventory inventory(file);
            for (int i = 1; i <= 200; ++i)
                Devices::insert(
                    inventory.connection(), Device {QStringLiteral("127.0.1.%1").arg(i % 250 + 1)});
        }
        QFile damage(file);
        ASSERT_TRUE(damage.open(QIODevice::ReadWrite));
        ASSERT_GT(damage.size(), c.from + 4096);
        damage.seek(c.from);
        damage.write(QByteArray(int(damage.size() - c.from), '\xab'));
        damage.close();

        auto form = makeForm(
            {QStringLiteral("RCT=1"), QStringLiteral("ConnectionString=Provider=SQLite;Data Source=") + file,
                QStringLiteral("NativeLogin=1")});
        form->WMServerRestart();
        FStatuses.clear();
        form->WMTimer();
        ASSERT_EQ(FStatuses.size(), 1) << FStatuses.join(u'\n').toStdString();
        const QString said = FStatuses.first();
        EXPECT_TRUE(said.startsWith(QStringLiteral("Update: The inventory file \"%1\" is damaged").arg(file)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(QStringLiteral("vigilo-admin backup"))) << said.toStdString();
    }
}
