#include "platform/control/ControlChannel.h"
#include "platform/control/ServerProbe.h"

#include "tests/support/OtherUser.h"
#include "tests/support/ScopedEnv.h"
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

namespace
{

// Every test gets a runtime folder of its own, so that it never meets a real server.
class ControlChannelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FRuntime.isValid());
        FRuntimeDir.set(QFile::encodeName(FRuntime.path()));
    }

    // Writes raw bytes as a client would and closes, waiting for the write to leave.
    static void send(const QByteArray& bytes, bool close = true)
    {
        QLocalSocket socket;
        socket.connectToServer(ControlChannel::serverName());
        ASSERT_TRUE(socket.waitForConnected(1000));
        socket.write(bytes);
        while (socket.bytesToWrite() > 0 && socket.waitForBytesWritten(1000)) { }
        if (close)
            socket.disconnectFromServer();
    }

    QTemporaryDir FRuntime;
    ScopedEnv FRuntimeDir {"XDG_RUNTIME_DIR"};
};

// A socket file that nobody listens on any more, as a killed server leaves it.
void makeStaleSocket(const QString& path)
{
    const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    const QByteArray name = QFile::encodeName(path);
    ASSERT_LT(size_t(name.size()), sizeof address.sun_path);
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(fd, 1), 0);
    ::close(fd);
    ASSERT_TRUE(QFile::exists(path));
}

} // namespace

TEST_F(ControlChannelTest, SocketLivesInTheRuntimeFolder)
{
    EXPECT_EQ(ControlChannel::serverName(), FRuntime.filePath(QStringLiteral("Pulsar Service")));
}

TEST_F(ControlChannelTest, WithoutRuntimeFolderTheSocketIsInAPrivateFolder)
{
    FRuntimeDir.unset();
    // The server makes the folder; a client only looks for it.
    ControlChannel server;
    ASSERT_EQ(server.listen(), ControlChannel::ListenResult::Listening) << server.errorString().toStdString();
    const QString name = ControlChannel::serverName();
    const QString folder = QFileInfo(name).absolutePath();
    EXPECT_EQ(QFileInfo(name).fileName(), QStringLiteral("Pulsar Service"));
    EXPECT_TRUE(folder.startsWith(QDir::tempPath()) || folder == QStringLiteral("/run/user/%1").arg(getuid()))
        << folder.toStdString();
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_EQ(info.st_mode & 077, 0u);
}

TEST_F(ControlChannelTest, TempFolderTakenByAnotherUserIsPassedOver)
{
    if (getuid() != 0)
        GTEST_SKIP() << "needs root to make folders of another user";
    if (QFileInfo(QStringLiteral("/run/user/%1").arg(getuid())).isDir())
        GTEST_SKIP() << "the system's runtime folder is used before the temp folder";
    FRuntimeDir.unset();
    QTemporaryDir temp;
    ScopedEnv tempDir("TMPDIR", QFile::encodeName(temp.path()));
    // Another user made the folder of our name first, and one of the fallback names as well.
    const QString mine = QStringLiteral("pulsar-%1").arg(getuid());
    for (const QString& name : QStringList {mine, mine + QStringLiteral("-000000")}) {
        const QByteArray path = QFile::encodeName(temp.filePath(name));
        ASSERT_EQ(::mkdir(path.constData(), 0777), 0);
        ASSERT_EQ(::chown(path.constData(), OtherUser::NobodyId, OtherUser::NobodyId), 0);
    }

    ControlChannel server;
    ASSERT_EQ(server.listen(), ControlChannel::ListenResult::Listening) << server.errorString().toStdString();
    const QString folder = QFileInfo(ControlChannel::serverName()).absolutePath();
    EXPECT_TRUE(folder.startsWith(temp.filePath(mine) + QStringLiteral("-"))) << folder.toStdString();
    EXPECT_NE(folder, temp.filePath(mine + QStringLiteral("-000000")));
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_uid, getuid());
    EXPECT_EQ(info.st_mode & 077, 0u);
    // A client looking later finds the same socket.
    QSignalSpy received(&server, &ControlChannel::messageReceived);
    EXPECT_TRUE(ControlChannel::post(ControlChannel::ServerStop));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
}

TEST_F(ControlChannelTest, ServerReceivesKnownMessagesOnly)
{
    EXPECT_FALSE(ControlChannel::serverRunning());
    EXPECT_FALSE(ControlChannel::post(ControlChannel::ServerRestart));

    ControlChannel server;
    ASSERT_EQ(server.listen(), ControlChannel::ListenResult::Listening) << server.errorString().toStdString();
    QSignalSpy received(&server, &ControlChannel::messageReceived);

    // Only the owner may connect.
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(ControlChannel::serverName()).constData(), &info), 0);
    EXPECT_TRUE(S_ISSOCK(info.st_mode));
    EXPECT_EQ(info.st_mode & 077, 0u);

    EXPECT_TRUE(ControlChannel::serverRunning());
    for (int message :
        {ControlChannel::ServerRestart, 1000, ControlChannel::ServerStop, ControlChannel::Close})
        EXPECT_TRUE(ControlChannel::post(message, 7, 1)); // the parameters are not looked at
    EXPECT_TRUE(QTest::qWaitFor([&] { return received.size() >= 3; }, 5000));
    QTest::qWait(100); // proves that nothing happens: no fourth message follows
    ASSERT_EQ(received.size(), 3);
    EXPECT_EQ(received[0][0].toInt(), ControlChannel::ServerRestart);
    EXPECT_EQ(received[1][0].toInt(), ControlChannel::ServerStop);
    EXPECT_EQ(received[2][0].toInt(), ControlChannel::Close);

    server.close();
    EXPECT_FALSE(QFile::exists(ControlChannel::serverName()));
    EXPECT_FALSE(ControlChannel::serverRunning());
}

TEST_F(ControlChannelTest, SecondServerFindsTheLiveOne)
{
    ControlChannel first;
    ASSERT_EQ(first.listen(), ControlChannel::ListenResult::Listening);
    ControlChannel second;
    EXPECT_EQ(second.listen(), ControlChannel::ListenResult::AlreadyRunning);
    EXPECT_FALSE(second.isListening());

    // The first one still gets the records.
    QSignalSpy received(&first, &ControlChannel::messageReceived);
    EXPECT_TRUE(ControlChannel::post(ControlChannel::ServerStop));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
}

TEST_F(ControlChannelTest, LiveServerHoldsItsPlaceAndAnswersStatusQueries)
{
    EXPECT_EQ(ControlChannel::serverProcess(), 0);
    ControlChannel first;
    ASSERT_EQ(first.listen(), ControlChannel::ListenResult::Listening);
    EXPECT_EQ(ControlChannel::serverProcess(), qint64(getpid()));

    // The lock, not an answer on the socket, keeps a second server out: with the socket file
    // gone, as with a server that does not answer, a second one still finds the first.
    const QString socket = ControlChannel::serverName();
    ASSERT_TRUE(QFile::rename(socket, socket + QStringLiteral(".away")));
    ControlChannel second;
    EXPECT_EQ(second.listen(), ControlChannel::ListenResult::AlreadyRunning);
    EXPECT_EQ(second.otherProcess(), qint64(getpid()));
    EXPECT_FALSE(QFile::exists(socket)) << "the second server took the path";
    ASSERT_TRUE(QFile::rename(socket + QStringLiteral(".away"), socket));

    // The state as a status query tells it; a query is not obeyed as a message.
    QSignalSpy received(&first, &ControlChannel::messageReceived);
    for (const bool pinging : {false, true}) {
        first.setPinging(pinging);
        ServerProbe probe;
        probe.refresh();
        EXPECT_TRUE(QTest::qWaitFor(
            [&] {
                return probe.state() == (pinging ? ServerProbe::State::Pinging : ServerProbe::State::Stopped);
            },
            5000))
            << pinging;
    }
    EXPECT_EQ(received.size(), 0);

    first.close();
    EXPECT_EQ(ControlChannel::serverProcess(), 0);
    ServerProbe probe;
    probe.refresh();
    EXPECT_EQ(probe.state(), ServerProbe::State::NotRunning);
    ControlChannel third;
    EXPECT_EQ(third.listen(), ControlChannel::ListenResult::Listening);
}

TEST_F(ControlChannelTest, ServerRemovesOnlyItsOwnSocketFile)
{
    ControlChannel server;
    ASSERT_EQ(server.listen(), ControlChannel::ListenResult::Listening);
    // Somebody put another socket at the path meanwhile: it is not this server's to remove.
    const QString path = ControlChannel::serverName();
    const QString other = FRuntime.filePath(QStringLiteral("other"));
    makeStaleSocket(other);
    ASSERT_EQ(::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()), 0);
    server.close();
    EXPECT_TRUE(QFile::exists(path));

    ControlChannel next;
    ASSERT_EQ(next.listen(), ControlChannel::ListenResult::Listening);
    next.close();
    EXPECT_FALSE(QFile::exists(path));
}

TEST_F(ControlChannelTest, StaleSocketIsReplaced)
{
    makeStaleSocket(ControlChannel::serverName());
    EXPECT_FALSE(ControlChannel::serverRunning());
    EXPECT_FALSE(ControlChannel::post(ControlChannel::ServerRestart));

    ControlChannel server;
    ASSERT_EQ(server.listen(), ControlChannel::ListenResult::Listening) << server.errorString().toStdString();
    QSignalSpy received(&server, &ControlChannel::messageReceived);
    EXPECT_TRUE(ControlChannel::post(ControlChannel::ServerRestart));
    EXPECT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 5000));
}

TEST_F(ControlChannelTest, MalformedRecordsAreIgnoredAndDoNotBlockTheNextOne)
{
    ControlChannel server;
    ASSERT_EQ(server.listen(), ControlChannel::ListenResult::Listening);
    QSignalSpy received(&server, &ControlChannel::messageReceived);

    // A client that connects and says nothing, kept open during the whole test.
    QLocalSocket silent;
    silent.connectToServer(ControlChannel::serverName());
    ASSERT_TRUE(silent.waitForConnected(1000));

    const QByteArray garbage[] = {
        "hello\n",
        "1324 0 0", // no newline before the close
        "1324 0 0\r\n", // not ASCII digits up to the newline
        "4242 0 0\n", // unknown message
        QByteArray(100, 'x'), // too long, never a newline
        QByteArray(70, '1').append('\n'),
        QByteArray("\xff\xfe\n"),
        QByteArray(1 << 20, ' '),
    };
    for (const QByteArray& bytes : garbage)
        send(bytes);
    QTest::qWait(200); // proves that nothing happens: none of it is taken for a message
    EXPECT_EQ(received.size(), 0);

    send("1325 0 0\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 1000));
    EXPECT_EQ(received.takeFirst()[0].toInt(), ControlChannel::ServerStop);

    // The silent client is dropped after its time.
    EXPECT_TRUE(QTest::qWaitFor([&] { return silent.state() == QLocalSocket::UnconnectedState; },
        ControlChannel::ClientTimeoutMs + 3000));
}

TEST_F(ControlChannelTest, ManySilentClientsDoNotKeepARecordOut)
{
    ControlChannel server;
    ASSERT_EQ(server.listen(), ControlChannel::ListenResult::Listening);
    QSignalSpy received(&server, &ControlChannel::messageReceived);

    std::vector<std::unique_ptr<QLocalSocket>> silent;
    for (int i = 0; i < ControlChannel::MaxClients + 4; ++i) {
        silent.push_back(std::make_unique<QLocalSocket>());
        silent.back()->connectToServer(ControlChannel::serverName());
        ASSERT_TRUE(silent.back()->waitForConnected(1000));
    }
    // Lets the channel take the silent clients first; too short, it would prove less, never fail.
    QTest::qWait(100);
    send("1324 0 0\n");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !received.isEmpty(); }, 1000));
    EXPECT_EQ(received.takeFirst()[0].toInt(), ControlChannel::ServerRestart);
}

namespace
{

qint64 bootClockMs()
{
    timespec now {};
    ::clock_gettime(CLOCK_BOOTTIME, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

// A command rides on a status query with its deadline: answered and obeyed when read in time,
// dropped unanswered when read late (the server was stopped meanwhile and its client gave up).
TEST_F(ControlChannelTest, ACommandIsObeyedOnlyWhenReadBeforeItsDeadline)
{
    ControlChannel server;
    ASSERT_EQ(server.listen(), ControlChannel::ListenResult::Listening);
    const struct {
        const char* name;
        qint64 message;
        qint64 deadlineFromNow;
        bool obeyed;
    } cases[] = {
        {"in time", ControlChannel::ServerStop, 5000, true},
        {"too late", ControlChannel::ServerRestart, -1, false},
        {"unknown command", 1000, 5000, false},
        {"message out of range", (qint64(1) << 32) + ControlChannel::Close, 5000, false},
    };
    for (const auto& c : cases) {
        QSignalSpy received(&server, &ControlChannel::messageReceived);
        QLocalSocket client;
        client.connectToServer(ControlChannel::serverName());
        ASSERT_TRUE(client.waitForConnected(1000));
        client.write(QByteArray("0 ") + QByteArray::number(c.message) + ' '
            + QByteArray::number(bootClockMs() + c.deadlineFromNow) + '\n');
        ASSERT_TRUE(QTest::qWaitFor([&] { return client.state() == QLocalSocket::UnconnectedState; }, 5000))
            << c.name;
        EXPECT_EQ(client.readAll(), c.obeyed ? QByteArray("stopped\n") : QByteArray()) << c.name;
        ASSERT_EQ(received.size(), c.obeyed ? 1 : 0) << c.name;
        if (c.obeyed) {
            EXPECT_EQ(received[0][0].toLongLong(), c.message) << c.name;
        }
    }
}

} // namespace
