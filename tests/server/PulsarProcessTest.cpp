// The real server program: started from a folder of its own that holds it, its settings file
// and its inventory, with its own runtime and config folders; driven through the control
// socket; its rows read back. Where the machine allows, it runs inside a network namespace the
// test makes, so that nothing it sends can leave the machine.
#include "inventory/DayCount.h"
#include "platform/control/ControlChannel.h"
#include "platform/control/ServerProbe.h"
#include "platform/db/DbConnection.h"
#include "tests/server/ServerFolders.h"
#include "tests/support/Devices.h"
#include "tests/support/NetNamespace.h"
#include "tests/support/OtherUser.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QStringPrinters.h"
#include "tests/support/SilentPeer.h"
#include "tests/support/TempInventory.h"
#include "tests/support/TestPaths.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/ServerStart.h"
#include "tests/support/SettingsFile.h"
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocalSocket>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <gtest/gtest.h>

#include <functional>

#include <csignal>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>

using namespace Qt::StringLiterals;

using Devices::Device;

namespace
{

constexpr int StartMs = 10000;
// Comfortably more than the one second to the first tick, much less than fifteen.
constexpr int FirstPassMs = 10000;
constexpr int ExitMs = 10000;

class PulsarProcessTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(QFile::exists(TestPaths::program(QStringLiteral("pulsar")))) << "build pulsar first";
        ASSERT_TRUE(FFolders.make());
        ASSERT_TRUE(FFolders.installProgram());
        FApp = FFolders.app;

        FRuntimeDir.set(QFile::encodeName(FFolders.run));
        FEnvironment = QProcessEnvironment::systemEnvironment();
        FEnvironment.remove(QStringLiteral("DISPLAY"));
        FEnvironment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        FEnvironment.remove(QStringLiteral("QT_QPA_PLATFORM"));
        FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), FFolders.run);
        FEnvironment.insert(QStringLiteral("XDG_CONFIG_DIRS"), FFolders.xdg);
    }
    void TearDown() override { FServer.stop(); }

    QString program() const { return FFolders.program(); }

    // An inventory beside the program, named relative to the settings file.
    DbConnection& createInventory(const QString& name = QStringLiteral("inventory.db"))
    {
        FInventory = std::make_unique<TempInventory>(QDir(FApp).filePath(name));
        writeSettings(name);
        return FInventory->connection();
    }
    // The settings in folder (the program's by default), with [Pulsar] lines when there are any.
    void writeSettings(
        const QString& dataSource, const QString& folder = {}, const QStringList& pulsarLines = {})
    {
        writeSettingsOf(QStringLiteral("Provider=SQLite;Data Source=") + dataSource, folder, pulsarLines);
    }
    // The settings in folder (the program's by default) that open the inventory of this
    // connection string, with [Pulsar] lines when there are any.
    void writeSettingsOf(
        const QString& connectionString, const QString& folder = {}, const QStringList& pulsarLines = {})
    {
        SettingsFile::write(QDir(folder.isEmpty() ? FApp : folder).filePath(QStringLiteral("vigilo.ini")),
            SettingsFile::section(QStringLiteral("Connection"),
                {QStringLiteral("RCT=1"), QStringLiteral("ConnectionString=") + connectionString,
                    QStringLiteral("NativeLogin=1")})
                + (pulsarLines.isEmpty() ? QByteArray()
                                         : SettingsFile::section(QStringLiteral("Pulsar"), pulsarLines)));
    }

    // Starts the program (the server beside its settings by default) with the test's environment.
    void start(ProcessRunner& runner, const QString& namespaceName = {}, const QStringList& prefix = {},
        const QString& copy = {})
    {
        ASSERT_TRUE(StartServer(
            runner, copy.isEmpty() ? program() : copy, FEnvironment, namespaceName, prefix, StartMs));
    }
    void startServer(const QString& namespaceName = {})
    {
        start(FServer, namespaceName);
        ASSERT_TRUE(wrote(FServer, QStringLiteral("Pulsar Service started"), StartMs))
            << FServer.standardError().toStdString();
    }
    // Waits until the server's standard error from byte `from` on holds text; false when it did
    // not within timeoutMs, or the server ended without writing it.
    static bool wrote(ProcessRunner& server, const QString& text, int timeoutMs, qsizetype from = 0)
    {
        (void)QTest::qWaitFor(
            [&] { return server.errorContains(text, from) || !server.isRunning(); }, timeoutMs);
        return server.errorContains(text, from);
    }
    // Waits for a status line that comes after what the server has written so far.
    bool nextStatus(const QString& text, int timeoutMs = FirstPassMs)
    {
        return wrote(FServer, text, timeoutMs, FServer.standardError().size());
    }
    // What "pulsar --status" answers, asking the test's server as a user would.
    ProcessRunner::Result askStatus() const
    {
        return ProcessRunner::run(
            program(), {QStringLiteral("--status")}, 2 * ServerProbe::AnswerTimeoutMs + 5000, FEnvironment);
    }
    static void post(int message) { ASSERT_TRUE(ControlChannel::post(message)); }

    // An inventory of these devices and the server on it in the peer's namespace, past the start
    // of its first pass; keys: theirs, in order. Callers wrap it in ASSERT_NO_FATAL_FAILURE.
    void startBeside(const SilentPeer& network, const QList<Device>& devices, QList<int>& keys)
    {
        DbConnection& db = createInventory();
        for (const Device& device : devices)
            keys << Devices::insert(db, device);
        startServer(network.here.name());
        ASSERT_TRUE(nextStatus(QStringLiteral("Pinging %1 Device(s)").arg(devices.size())))
            << FServer.standardError().toStdString();
    }

    ServerFolders FFolders;
    QString FApp;
    ScopedEnv FRuntimeDir {"XDG_RUNTIME_DIR"};
    QProcessEnvironment FEnvironment;
    std::unique_ptr<TempInventory> FInventory;
    ProcessRunner FServer;
};

// A namespace for the server when the machine allows one, else none (the host's loopback).
std::unique_ptr<NetNamespace> optionalNamespace()
{
    return NetNamespace::unavailableReason().isEmpty() ? std::make_unique<NetNamespace>() : nullptr;
}

} // namespace

TEST_F(PulsarProcessTest, FirstPassAboutASecondAfterStart)
{
    DbConnection& db = createInventory();
    const int answered = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    const int unresolved = Devices::insert(db, Device {QStringLiteral("no such device"), 90, 0, {}, {}});
    const int never = Devices::insert(db, Device {QStringLiteral("127.0.0.2"), 0, 0, {}, {}});

    const auto space = optionalNamespace();
    const double startedAt = nowDayCount();
    QElapsedTimer sinceStart;
    sinceStart.start();
    start(FServer, space ? space->name() : QString());
    ASSERT_TRUE(wrote(FServer, QStringLiteral("Pinging 2 Device(s)"), StartMs + FirstPassMs))
        << FServer.standardError().toStdString();
    EXPECT_LT(sinceStart.elapsed(), FirstPassMs) << "the first pass runs on the first tick";
    ASSERT_TRUE(
        wrote(FServer, QStringLiteral("Pinger: Cannot resolve host name \"no such device\""), FirstPassMs))
        << FServer.standardError().toStdString();

    // SIGTERM ends the server like a close request: after the pass, with every row written.
    EXPECT_TRUE(FServer.stop(ExitMs));
    EXPECT_FALSE(FServer.crashed());
    EXPECT_EQ(FServer.exitCode(), 0);

    const auto row = Devices::read(db, answered);
    const double pingedAt = row.pingedAt.toDouble();
    EXPECT_GE(pingedAt, startedAt);
    EXPECT_LE(pingedAt, nowDayCount());
    EXPECT_EQ(row.lastPing.toDouble(), pingedAt);
    EXPECT_EQ(row.nextPing.toDouble(), addSeconds(pingedAt, 60));
    const auto failed = Devices::read(db, unresolved);
    EXPECT_EQ(failed.pingedAt.toDouble(), pingedAt);
    EXPECT_TRUE(failed.lastPing.isNull());
    EXPECT_EQ(failed.nextPing.toDouble(), addSeconds(pingedAt, 90));
    EXPECT_TRUE(Devices::read(db, never).pingedAt.isNull());

    // Each status is one line on standard error, and every line there is dated.
    const QString log = QString::fromUtf8(FServer.standardError());
    for (const QString& line : log.split(u'\n', Qt::SkipEmptyParts))
        EXPECT_TRUE(
            line.contains(QRegularExpression(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "))))
            << line.toStdString();
    EXPECT_TRUE(log.contains(QRegularExpression(
        QStringLiteral("\\n\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d Pinging 2 Device\\(s\\)\\n"))))
        << log.toStdString();
    EXPECT_FALSE(QFile::exists(ControlChannel::serverName()));
}

// Under a service manager the journal dates every line: a server whose standard error is the
// stream named by JOURNAL_STREAM writes none of its own; an inherited name of another stream
// changes nothing.
TEST_F(PulsarProcessTest, StatusLinesIntoTheJournalCarryNoTimeOfTheirOwn)
{
    createInventory();
    const QRegularExpression dated(QStringLiteral("^\\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d "));
    const struct {
        const char* stream; // shell text for JOURNAL_STREAM
        bool dated;
    } cases[] = {
        {"$(stat -L -c %d:%i /proc/self/fd/2)", false},
        {"0:0", true},
    };
    for (const auto& c : cases) {
        ProcessRunner server;
        start(server, {},
            {QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                QStringLiteral("JOURNAL_STREAM=%1 exec \"$0\"").arg(QLatin1String(c.stream))});
        ASSERT_TRUE(wrote(server, QStringLiteral("Pulsar Service started"), StartMs))
            << server.standardError().toStdString();
        const QString first = QString::fromUtf8(server.standardError()).section(u'\n', 0, 0);
        EXPECT_EQ(first.contains(dated), c.dated) << c.stream << ": " << first.toStdString();
        EXPECT_TRUE(server.stop(ExitMs));
    }
}

TEST_F(PulsarProcessTest, UnansweredDeviceInANamespace)
{
    SKIP_UNLESS_NAMESPACES();
    const SilentPeer network(QStringLiteral("10.202.0"));

    const double earlier = toDayCount(QDateTime::currentDateTime().addDays(-1));
    QList<int> keys;
    ASSERT_NO_FATAL_FAILURE(startBeside(network,
        {Device {QStringLiteral("10.202.0.2"), 60, 0, {}, earlier},
            Device {QStringLiteral("10.202.0.1"), 60, 0, {}, earlier}},
        keys));
    DbConnection& db = FInventory->connection();
    const int silent = keys.at(0);
    const int answering = keys.at(1);
    // Both rows are written once the pass is over; a close waits for that.
    post(ControlChannel::Close);
    ASSERT_TRUE(FServer.waitForExit(ExitMs));

    const auto unanswered = Devices::read(db, silent);
    const auto answered = Devices::read(db, answering);
    EXPECT_FALSE(answered.pingedAt.isNull());
    EXPECT_EQ(answered.lastPing, answered.pingedAt);
    EXPECT_EQ(unanswered.pingedAt, answered.pingedAt);
    EXPECT_EQ(unanswered.lastPing.toDouble(), earlier);
    EXPECT_EQ(unanswered.nextPing.toDouble(), addSeconds(unanswered.pingedAt.toDouble(), 60));
    EXPECT_FALSE(FServer.standardError().contains("Pinger: ")) << "a time-out is no error";
}

TEST_F(PulsarProcessTest, SigtermEndsALongPassAfterTheCurrentDevice)
{
    SKIP_UNLESS_NAMESPACES();
    const SilentPeer network(QStringLiteral("10.203.0"));

    // Twenty slow devices that never answer: a pass of ten seconds.
    QList<int> keys;
    ASSERT_NO_FATAL_FAILURE(
        startBeside(network, QList<Device>(20, Device {QStringLiteral("10.203.0.2"), 60, 1}), keys));
    DbConnection& db = FInventory->connection();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !Devices::read(db, keys.first()).pingedAt.isNull(); }, FirstPassMs));
    // Well before the pass could have ended.
    EXPECT_TRUE(FServer.stop(4000)) << "SIGTERM should end the server after the current device";
    EXPECT_EQ(FServer.exitCode(), 0);
    EXPECT_FALSE(Devices::read(db, keys.first()).pingedAt.isNull());
    EXPECT_TRUE(Devices::read(db, keys.last()).pingedAt.isNull());
}

TEST_F(PulsarProcessTest, SigtermEndsAParallelPassAtOnce)
{
    // Two hundred loopback devices at twenty-five requests a second: a pass of eight seconds.
    DbConnection& db = createInventory();
    QList<int> keys;
    for (int i = 0; i < 200; ++i)
        keys << Devices::insert(db, Device {QStringLiteral("127.0.2.%1").arg(i + 1)});
    writeSettings(
        QStringLiteral("inventory.db"), {}, {QStringLiteral("Parallel=1000"), QStringLiteral("Rate=25")});
    startServer();
    ASSERT_TRUE(wrote(FServer, QStringLiteral("Pinging 200 Device(s)"), FirstPassMs));
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            return Devices::count(
                       db, QStringLiteral("select count(*) from AssetList where PingedAt is not null"))
                > 0;
        },
        FirstPassMs));
    EXPECT_TRUE(FServer.stop(3000)) << "SIGTERM should end a parallel pass well before its end";
    EXPECT_EQ(FServer.exitCode(), 0);
    // What was answered before the signal is written, with LastPing; the rest waits.
    const int tried = Devices::checkTriedAnswered(db, keys);
    EXPECT_GT(tried, 0);
    EXPECT_LT(tried, int(keys.size()));
}

TEST_F(PulsarProcessTest, SecondCopyEndsWithoutTouchingTheDatabase)
{
    DbConnection& db = createInventory();
    Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    startServer();
    ASSERT_TRUE(wrote(FServer, QStringLiteral("Pinging 1 Device(s)"), FirstPassMs));

    // The second copy's settings name an inventory that does not exist: opening it would create it.
    const QString second = QDir(FFolders.root.path()).filePath(QStringLiteral("second"));
    ASSERT_TRUE(QDir().mkpath(second));
    ASSERT_TRUE(QFile::copy(program(), QDir(second).filePath(QStringLiteral("pulsar"))));
    writeSettings(QStringLiteral("second.db"), second);
    ProcessRunner copy;
    ASSERT_NO_FATAL_FAILURE(start(copy, {}, {}, QDir(second).filePath(QStringLiteral("pulsar"))));
    ASSERT_TRUE(copy.waitForExit(ExitMs)) << "the second copy should end by itself";
    EXPECT_EQ(copy.exitCode(), 0);
    EXPECT_TRUE(copy.standardError().contains("Pulsar Service is already running"))
        << copy.standardError().toStdString();
    EXPECT_FALSE(copy.standardError().contains("Pinging"));
    EXPECT_FALSE(QFile::exists(QDir(second).filePath(QStringLiteral("second.db"))));

    // The first one runs on unchanged and still obeys.
    EXPECT_TRUE(FServer.isRunning());
    post(ControlChannel::ServerRestart);
    EXPECT_TRUE(nextStatus(QStringLiteral("Pinging ")));
}

TEST_F(PulsarProcessTest, SecondCopyEndsWhileTheFirstDoesNotAnswer)
{
    createInventory();
    startServer();
    // Stopped by a signal, the first server answers nothing, but it lives; its queue is full.
    ASSERT_EQ(::kill(pid_t(FServer.pid()), SIGSTOP), 0);
    const FullQueue queue(ControlChannel::serverName());
    ASSERT_TRUE(queue.full);
    ProcessRunner copy;
    ASSERT_NO_FATAL_FAILURE(start(copy));
    const bool ended = copy.waitForExit(ExitMs);
    ::kill(pid_t(FServer.pid()), SIGCONT);
    ASSERT_TRUE(ended) << "the second copy took the place of a server that lives";
    EXPECT_EQ(copy.exitCode(), 0);
    EXPECT_TRUE(copy.standardError().contains(
        QStringLiteral("is already running (process %1)").arg(FServer.pid()).toUtf8()))
        << copy.standardError().toStdString();

    // The first one goes on with its socket, obeys, and takes the socket file with it.
    post(ControlChannel::ServerRestart);
    EXPECT_TRUE(nextStatus(QStringLiteral("Pinging ")));
    post(ControlChannel::Close);
    ASSERT_TRUE(FServer.waitForExit(ExitMs));
    EXPECT_FALSE(QFile::exists(ControlChannel::serverName()));
}

// "pulsar --status" asks the user's server over its control socket, within the client's bound:
// one that lives but does not answer (stopped by a signal) is not responding, with its process id.
TEST_F(PulsarProcessTest, StatusOptionAsksTheRunningServer)
{
    createInventory();
    const auto expect = [&](const QString& line, int exitCode) {
        const ProcessRunner::Result result = askStatus();
        ASSERT_TRUE(result.finished) << line.toStdString();
        EXPECT_EQ(QString::fromUtf8(result.standardOutput).trimmed(), line);
        EXPECT_EQ(result.exitCode, exitCode) << line.toStdString();
    };
    expect(QStringLiteral("Pulsar Service is not running"), 1);
    startServer();
    const QString process = QStringLiteral(" (process %1)").arg(FServer.pid());
    expect(QStringLiteral("Pulsar Service runs and pings") + process, 0);
    post(ControlChannel::ServerStop);
    ASSERT_TRUE(nextStatus(QStringLiteral("Ping Server Stopped")));
    expect(QStringLiteral("Pulsar Service runs, its pinging stopped") + process, 0);
    ASSERT_EQ(::kill(pid_t(FServer.pid()), SIGSTOP), 0);
    expect(QStringLiteral("Pulsar Service is not responding") + process
            + QStringLiteral("; it holds its place, so no other starts beside it until it is ended"),
        1);
    ::kill(pid_t(FServer.pid()), SIGCONT);
    // The question changed nothing: the server still obeys.
    post(ControlChannel::Close);
    ASSERT_TRUE(FServer.waitForExit(ExitMs));
    expect(QStringLiteral("Pulsar Service is not running"), 1);
}

// The database drops the server's connection (its backends ended, as by a restart): the server
// says once that it lost the connection and once that it has it again, whether a restart or the
// next pass finds it out, and the driver's complaints about the statements of the dead connection
// stay out of the log.
TEST_F(PulsarProcessTest, LostDatabaseConnectionIsToldOnceEachWayWithoutDriverNoise)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
    TempInventory inventory(DbEngine::PostgreSQL);
    DbConnection& db = inventory.connection();
    const int key = Devices::insert(db, Device {QStringLiteral("127.0.0.1"), 1});
    writeSettingsOf(inventory.connectionString());
    startServer();
    const struct {
        const char* finder;
        bool restart;
    } cases[] = {{"a restart", true}, {"the next pass", false}};
    double pingedAt = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.finder);
        // A pass has written, so that the connection holds prepared statements.
        (void)QTest::qWaitFor(
            [&] { return Devices::read(db, key).pingedAt.toDouble() != pingedAt; }, 3 * FirstPassMs);
        ASSERT_NE(Devices::read(db, key).pingedAt.toDouble(), pingedAt);
        pingedAt = Devices::read(db, key).pingedAt.toDouble();
        const qsizetype before = FServer.standardError().size();
        db.execute(QStringLiteral("select pg_terminate_backend(pid) from pg_stat_activity "
                                  "where datname = current_database() and pid <> pg_backend_pid()"));
        if (c.restart)
            post(ControlChannel::ServerRestart);
        ASSERT_TRUE(wrote(FServer, QStringLiteral("Connected again"), 2 * FirstPassMs + 10000, before))
            << FServer.standardError().mid(before).toStdString();
        ASSERT_TRUE(wrote(FServer, QStringLiteral("Pinging "), FirstPassMs,
            FServer.standardError().indexOf("Connected again", before)));
        const QByteArray log = FServer.standardError().mid(before);
        EXPECT_EQ(log.count("lost the connection to PostgreSQL database"), 1) << log.toStdString();
        EXPECT_EQ(log.count("Connected again to PostgreSQL database"), 1) << log.toStdString();
        EXPECT_FALSE(log.contains("Unable to free statement")) << log.toStdString();
        EXPECT_FALSE(log.contains("Qt: ")) << log.toStdString();
    }
}

TEST_F(PulsarProcessTest, StopRestartWithNewSettingsAndClose)
{
    DbConnection& db = createInventory();
    const int first = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    startServer();
    ASSERT_TRUE(wrote(FServer, QStringLiteral("Pinging 1 Device(s)"), FirstPassMs));

    post(ControlChannel::ServerStop);
    ASSERT_TRUE(nextStatus(QStringLiteral("Ping Server Stopped")));
    // Stopped: a device that is due again stays untouched.
    Devices::setNextPing(db, first, {});
    const qsizetype stoppedAt = FServer.standardError().size();
    QThread::msleep(2500); // proves that nothing happens: a running server would have begun a pass
    EXPECT_FALSE(FServer.errorContains(QStringLiteral("Pinging"), stoppedAt));
    EXPECT_TRUE(Devices::read(db, first).nextPing.isNull());

    // Restart reads the settings again: now they name another inventory.
    TempInventory otherInventory(QDir(FApp).filePath(u"other.db"_s));
    DbConnection& other = otherInventory.connection();
    const int second = Devices::insert(other, Device {QStringLiteral("127.0.0.3"), 30, 0, {}, {}});
    Devices::insert(other, Device {QStringLiteral("127.0.0.4"), 30, 0, {}, {}});
    writeSettings(QStringLiteral("other.db"));
    post(ControlChannel::ServerRestart);
    ASSERT_TRUE(nextStatus(QStringLiteral("Pinging 2 Device(s)"))) << FServer.standardError().toStdString();

    post(ControlChannel::Close);
    ASSERT_TRUE(FServer.waitForExit(ExitMs));
    EXPECT_EQ(FServer.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(ControlChannel::serverName()));
    EXPECT_FALSE(Devices::read(other, second).lastPing.isNull());
    EXPECT_TRUE(Devices::read(db, first).nextPing.isNull());
}

TEST_F(PulsarProcessTest, KilledServerLeavesAStaleSocketThatTheNextReplaces)
{
    DbConnection& db = createInventory();
    Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    startServer();
    FServer.kill();
    ASSERT_TRUE(QFile::exists(ControlChannel::serverName())) << "a killed server leaves its socket";
    EXPECT_FALSE(ControlChannel::serverRunning());

    startServer();
    ASSERT_TRUE(wrote(FServer, QStringLiteral("Pinging 1 Device(s)"), FirstPassMs));
    EXPECT_TRUE(ControlChannel::serverRunning());
    post(ControlChannel::ServerRestart);
    EXPECT_TRUE(nextStatus(QStringLiteral("Pinging ")));
}

TEST_F(PulsarProcessTest, MalformedRecordsAreIgnored)
{
    DbConnection& db = createInventory();
    Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    startServer();
    ASSERT_TRUE(wrote(FServer, QStringLiteral("Pinging 1 Device(s)"), FirstPassMs));
    const qsizetype before = FServer.standardError().size();

    QLocalSocket silent;
    silent.connectToServer(ControlChannel::serverName());
    ASSERT_TRUE(silent.waitForConnected(1000));
    for (const QByteArray& bytes : {QByteArray("garbage\n"), QByteArray("1325 0 0"), QByteArray("1325 0\n"),
             QByteArray("9999 0 0\n"), QByteArray(4096, '1'), QByteArray("1325 0 0\r\n")}) {
        QLocalSocket client;
        client.connectToServer(ControlChannel::serverName());
        ASSERT_TRUE(client.waitForConnected(1000));
        client.write(bytes);
        client.waitForBytesWritten(1000);
        client.disconnectFromServer();
    }
    // With the silent client still connected, a good record is obeyed at once.
    post(ControlChannel::ServerRestart);
    ASSERT_TRUE(nextStatus(QStringLiteral("Pinging ")));
    EXPECT_TRUE(FServer.isRunning());
    const QByteArray after = FServer.standardError().mid(before);
    EXPECT_FALSE(after.contains("Stopped")) << after.toStdString();
    EXPECT_FALSE(after.contains("Update")) << after.toStdString();
}

TEST_F(PulsarProcessTest, UnreachableDatabaseComesBackWithoutRestart)
{
    // The inventory's folder is missing: the first pass fails and is retried 15 ticks later.
    writeSettings(QStringLiteral("later/inventory.db"));
    startServer();
    ASSERT_TRUE(wrote(FServer, QStringLiteral("Update: "), FirstPassMs))
        << FServer.standardError().toStdString();

    ASSERT_TRUE(QDir(FApp).mkdir(QStringLiteral("later")));
    TempInventory inventory(QDir(FApp).filePath(u"later/inventory.db"_s));
    DbConnection& db = inventory.connection();
    const int key = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    ASSERT_TRUE(nextStatus(QStringLiteral("Pinging 1 Device(s)"), 25000))
        << FServer.standardError().toStdString();
    post(ControlChannel::Close);
    ASSERT_TRUE(FServer.waitForExit(ExitMs));
    EXPECT_FALSE(Devices::read(db, key).lastPing.isNull());
}

TEST_F(PulsarProcessTest, MissingPingPrivilegeIsExplained)
{
    SKIP_UNLESS_NAMESPACES();
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to run the server as another user";
    // Neither kind of ICMP socket for an ordinary user: no ping group, no raw-socket capability.
    NetNamespace here;
    here.setSysctl(QStringLiteral("net.ipv4.ping_group_range"), QStringLiteral("1 0"));
    DbConnection& db = createInventory();
    const int key = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    FInventory.reset();
    for (const QString& path : {FFolders.root.path(), FApp})
        QFile::setPermissions(path, QFile::permissions(path) | QFile::ExeOther | QFile::ReadOther);
    const QString run = FFolders.run;
    for (const QString& path :
        {FApp, QDir(FApp).filePath(u"inventory.db"_s), QDir(FApp).filePath(u"vigilo.ini"_s), run})
        ASSERT_EQ(::chown(QFile::encodeName(path).constData(), OtherUser::NobodyId, OtherUser::NobodyId), 0)
            << path.toStdString();

    start(FServer, here.name(),
        {QStringLiteral("setpriv"), QStringLiteral("--reuid=%1").arg(OtherUser::NobodyId),
            QStringLiteral("--regid=%1").arg(OtherUser::NobodyId), QStringLiteral("--clear-groups"),
            QStringLiteral("--")});
    ASSERT_TRUE(wrote(FServer, QStringLiteral("Pinger: "), StartMs + FirstPassMs))
        << FServer.standardError().toStdString();
    ASSERT_TRUE(wrote(FServer, QStringLiteral("\n"), 1000, FServer.standardError().lastIndexOf("Pinger: ")));
    const QByteArray log = FServer.standardError();
    const QByteArray line = log.mid(log.lastIndexOf("Pinger: "));
    EXPECT_TRUE(line.contains("net.ipv4.ping_group_range")) << line.toStdString();
    EXPECT_TRUE(line.contains("setcap cap_net_raw+ep")) << line.toStdString();
    FServer.stop(ExitMs);

    DbConnection check;
    check.setConnectionString(
        QStringLiteral("Provider=SQLite;Data Source=") + QDir(FApp).filePath(u"inventory.db"_s));
    check.open();
    const auto row = Devices::read(check, key);
    EXPECT_FALSE(row.pingedAt.isNull());
    EXPECT_TRUE(row.lastPing.isNull());
}

// On a system with IPv6 turned off the server says which family is off and why, once a pass
// however many IPv6 devices there are, and pings the IPv4 devices all the same; the IPv6 devices
// are tried (PingedAt) and never answered.
TEST_F(PulsarProcessTest, FamilyWithoutASocketIsToldAndTheOtherIsPinged)
{
    DbConnection& db = createInventory();
    const int ipv4 = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    const int ipv6 = Devices::insert(db, Device {QStringLiteral("::1")});
    for (const QString& other : {u"::2"_s, u"2001:db8::7"_s})
        Devices::insert(db, Device {other});
    const auto space = optionalNamespace();
    start(FServer, space ? space->name() : QString(),
        {QDir(QCoreApplication::applicationDirPath()).filePath(u"without_ipv6"_s)});
    ASSERT_TRUE(wrote(FServer, QStringLiteral("IPv6 devices are not pinged"), StartMs + FirstPassMs))
        << FServer.standardError().toStdString();
    ASSERT_TRUE(FServer.stop(ExitMs));

    const QString log = QString::fromUtf8(FServer.standardError());
    EXPECT_TRUE(log.contains(u"Cannot open an ICMPv6 socket: this system has IPv6 turned off"_s)) << log.toStdString();
    EXPECT_FALSE(log.contains(u"IPv4 devices are not pinged"_s)) << log.toStdString();
    EXPECT_EQ(log.count(u"Pinger: IPv6 devices are not pinged"_s), 1) << log.toStdString();
    EXPECT_TRUE(log.contains(u"3 devices could not be tried: 3 not sent (IPv6 devices are not pinged"_s))
        << log.toStdString();
    const auto answered = Devices::read(db, ipv4);
    EXPECT_FALSE(answered.lastPing.isNull());
    EXPECT_EQ(answered.lastPing, answered.pingedAt);
    const auto refused = Devices::read(db, ipv6);
    EXPECT_FALSE(refused.pingedAt.isNull());
    EXPECT_TRUE(refused.lastPing.isNull());
}

TEST_F(PulsarProcessTest, NoControlSocketMeansNoServer)
{
    DbConnection& db = createInventory();
    const int key = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    // A runtime folder whose path is too long for a socket address: the socket cannot be made.
    const QString runtime = QDir(FFolders.run).filePath(QString(120, u'r'));
    ASSERT_TRUE(QDir().mkpath(runtime));
    FEnvironment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);

    start(FServer);
    ASSERT_TRUE(FServer.waitForExit(ExitMs)) << "a server nobody can find must not keep running";
    EXPECT_FALSE(FServer.crashed());
    EXPECT_NE(FServer.exitCode(), 0);
    const QByteArray log = FServer.standardError();
    EXPECT_TRUE(log.contains("Cannot listen on")) << log.toStdString();
    EXPECT_TRUE(log.contains("so it ends")) << log.toStdString();
    EXPECT_FALSE(log.contains("Pinging")) << log.toStdString();
    EXPECT_TRUE(Devices::read(db, key).pingedAt.isNull());
}

TEST_F(PulsarProcessTest, ClosedStatusPipeIsNotFatal)
{
    DbConnection& db = createInventory();
    const int key = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    // Standard error goes into a pipe whose reader goes away, as when a log pipe closes.
    const QString fifo = QDir(FFolders.root.path()).filePath(QStringLiteral("status.fifo"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    int reader = ::open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    // SIGPIPE as a shell or a service manager leaves it (the test's own process ignores it);
    // `exec` keeps the process id. The test reads the pipe until the first pass has shown.
    start(FServer, {},
        {QStringLiteral("env"), QStringLiteral("--default-signal=PIPE"), QStringLiteral("sh"),
            QStringLiteral("-c"), QStringLiteral("exec \"$1\" 2>\"$0\""), fifo});
    QByteArray log;
    (void)QTest::qWaitFor(
        [&] {
            char buffer[4096];
            for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;)
                log.append(buffer, got);
            return log.contains("Pinging 1 Device(s)");
        },
        StartMs + FirstPassMs);
    ASSERT_TRUE(log.contains("Pinging 1 Device(s)")) << log.toStdString();
    ::close(reader);

    // The stop writes a status into the closed pipe; the server must live on and obey.
    const double first = Devices::read(db, key).pingedAt.toDouble();
    post(ControlChannel::ServerStop);
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return askStatus().standardOutput.contains("Pulsar Service runs, its pinging stopped"); },
        ExitMs))
        << "the stop was not obeyed";
    EXPECT_TRUE(FServer.isRunning()) << "a failed status write ended the server";
    Devices::setNextPing(db, key, {});
    // The stamps are whole seconds: the next pass's comes after the first's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return nowDayCount() > first; }, 2000));
    post(ControlChannel::ServerRestart);
    (void)QTest::qWaitFor([&] { return !Devices::read(db, key).nextPing.isNull(); }, FirstPassMs);
    EXPECT_GT(Devices::read(db, key).pingedAt.toDouble(), first);
    EXPECT_TRUE(FServer.stop(ExitMs));
    EXPECT_FALSE(FServer.crashed());
}

TEST_F(PulsarProcessTest, SettingsFileThatIsNoRegularFileIsRefused)
{
    // Reading a pipe would wait for a writer for ever, deaf to SIGTERM.
    const QString settings = QDir(FApp).filePath(QStringLiteral("vigilo.ini"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(settings).constData(), 0600), 0);
    startServer();
    ASSERT_TRUE(nextStatus(QStringLiteral("is not a regular file"))) << FServer.standardError().toStdString();
    EXPECT_TRUE(FServer.standardError().contains(QFile::encodeName(settings)));
    EXPECT_TRUE(FServer.stop(ExitMs));
    EXPECT_EQ(FServer.exitCode(), 0);
}

TEST_F(PulsarProcessTest, HangupEndsTheServerCleanly)
{
    createInventory();
    startServer();
    ASSERT_TRUE(QFile::exists(ControlChannel::serverName()));
    ASSERT_EQ(::kill(pid_t(FServer.pid()), SIGHUP), 0);
    ASSERT_TRUE(FServer.waitForExit(ExitMs));
    EXPECT_FALSE(FServer.crashed()) << "SIGHUP killed the server";
    EXPECT_EQ(FServer.exitCode(), 0);
    EXPECT_FALSE(QFile::exists(ControlChannel::serverName())) << "the socket file is left behind";
}

// Without a runtime folder the server keeps its socket and lock in a folder of its own in the
// temp folder: when it ends cleanly, nothing of it is left there, whichever name it had to take.
TEST_F(PulsarProcessTest, AnEndedServerLeavesNothingInTheTempFolder)
{
    if (QFileInfo(QStringLiteral("/run/user/%1").arg(getuid())).isDir())
        GTEST_SKIP() << "the system's runtime folder is used before the temp folder";
    createInventory();
    const QString mine = QStringLiteral("pulsar-%1").arg(getuid());
    const struct {
        const char* name;
        bool nameTaken;
        bool bySignal;
    } cases[] = {
        {"Close, its own name", false, false},
        {"SIGTERM, its own name", false, true},
        {"Close, its name taken by a file", true, false},
        {"SIGTERM, its name taken by a file", true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir temp;
        ASSERT_TRUE(temp.isValid());
        const QDir folder(temp.path());
        if (c.nameTaken) {
            QFile taken(folder.filePath(mine));
            ASSERT_TRUE(taken.open(QIODevice::WriteOnly));
        }
        // The toolkit keeps a runtime folder of its own there ("runtime-<user>"): not the server's.
        const QStringList serverNames {mine + u'*', QStringLiteral(".pulsar-*")};
        const QDir::Filters all = QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;
        const QStringList before = folder.entryList(serverNames, all);
        // The test looks for the server as a client without a runtime folder would.
        FRuntimeDir.unset();
        ScopedEnv tempDir("TMPDIR", QFile::encodeName(temp.path()));
        FEnvironment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        FEnvironment.insert(QStringLiteral("TMPDIR"), temp.path());
        EXPECT_TRUE(ControlChannel::serverName().isEmpty()) << "a look for a server made a folder";

        startServer();
        const QString socket = ControlChannel::serverName();
        ASSERT_TRUE(socket.startsWith(folder.filePath(mine))) << socket.toStdString();
        ASSERT_TRUE(QFile::exists(socket + QStringLiteral(".lock")));
        if (c.bySignal) {
            EXPECT_TRUE(FServer.stop(ExitMs));
        } else {
            post(ControlChannel::Close);
            ASSERT_TRUE(FServer.waitForExit(ExitMs));
        }
        EXPECT_EQ(FServer.exitCode(), 0);
        EXPECT_EQ(folder.entryList(serverNames, all), before);
    }
}

TEST_F(PulsarProcessTest, LockedDatabaseWaitsTwiceAtMostAndYieldsToControl)
{
    // Another program holds the inventory's write lock for the whole test: every write of the
    // server waits the busy time-out (5 s) and fails.
    DbConnection& db = createInventory();
    const int key = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    db.execute(QStringLiteral("begin immediate"));
    startServer();

    // The pass cannot claim the device, so it pings nothing: one wait, then the error; it does
    // not try again before the next pass.
    ASSERT_TRUE(nextStatus(QStringLiteral("Pinging 1 Device(s)")));
    QElapsedTimer pass;
    pass.start();
    ASSERT_TRUE(nextStatus(QStringLiteral("Update: "), 20000)) << FServer.standardError().toStdString();
    EXPECT_LT(pass.elapsed(), 12500) << "the database was waited for more than twice";
    EXPECT_EQ(FServer.standardError().count("Pinger: "), 0) << FServer.standardError().toStdString();

    // A stop that arrives while a write waits is served when that wait ends, without a second.
    post(ControlChannel::ServerRestart);
    ASSERT_TRUE(nextStatus(QStringLiteral("Pinging 1 Device(s)")));
    const qsizetype stopAt = FServer.standardError().size();
    post(ControlChannel::ServerStop);
    QElapsedTimer stop;
    stop.start();
    ASSERT_TRUE(nextStatus(QStringLiteral("Ping Server Stopped"), 20000));
    EXPECT_LT(stop.elapsed(), 7500) << "the stop waited for the error path";
    QThread::msleep(500); // proves that nothing happens: no error path follows the stop
    const QByteArray afterStop = FServer.standardError().mid(stopAt);
    EXPECT_FALSE(afterStop.contains("Update: ")) << afterStop.toStdString();
    EXPECT_TRUE(afterStop.trimmed().endsWith("Ping Server Stopped")) << afterStop.toStdString();

    // So is SIGTERM, and so is a close request.
    post(ControlChannel::ServerRestart);
    ASSERT_TRUE(nextStatus(QStringLiteral("Pinging 1 Device(s)")));
    EXPECT_TRUE(FServer.stop(7500)) << "SIGTERM waited for more than the one write";
    EXPECT_EQ(FServer.exitCode(), 0);
    startServer();
    ASSERT_TRUE(nextStatus(QStringLiteral("Pinging 1 Device(s)")));
    post(ControlChannel::Close);
    EXPECT_TRUE(FServer.waitForExit(7500)) << "the close waited for more than the one write";
    EXPECT_EQ(FServer.exitCode(), 0);

    db.execute(QStringLiteral("rollback"));
    EXPECT_TRUE(Devices::read(db, key).pingedAt.isNull());
}

TEST_F(PulsarProcessTest, KilledServerLosesAtMostTheLastBatch)
{
    SKIP_UNLESS_NAMESPACES();
    const SilentPeer network(QStringLiteral("10.205.0"));

    // Slow devices that never answer: each waits 500 ms, so the rows before it are committed
    // first.
    QList<int> keys;
    ASSERT_NO_FATAL_FAILURE(
        startBeside(network, QList<Device>(10, Device {QStringLiteral("10.205.0.2"), 60, 1}), keys));
    DbConnection& db = FInventory->connection();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Devices::read(db, keys[1]).pingedAt.isNull(); }, FirstPassMs));
    FServer.kill();

    // The devices tried before the kill are in, but the one whose wait was cut short.
    qsizetype written = 0;
    while (written < keys.size() && !Devices::read(db, keys[written]).pingedAt.isNull())
        ++written;
    EXPECT_GE(written, 2);
    EXPECT_LT(written, keys.size());
    for (qsizetype i = written; i < keys.size(); ++i)
        EXPECT_TRUE(Devices::read(db, keys[i]).pingedAt.isNull()) << i;
}
