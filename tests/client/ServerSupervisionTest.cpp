// The server indicator and the Server menu against a real server program beside the client.
#include "tests/client/MainWindowFixture.h"

#include "client/RefreshCycle.h"
#include "framework/db/TQorPanel.h"
#include "inventory/PingServers.h"
#include "platform/autostart/Autostart.h"
#include "platform/control/ControlChannel.h"
#include "tests/server/ServerFolders.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/Screenshot.h"
#include "tests/support/SettingsFile.h"
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMenu>

#include <csignal>
#include <sys/types.h>
#include <unistd.h>

namespace
{

constexpr int ServerWaitMs = 15000;

// Process ids of the programs running from this path.
QList<qint64> runningFrom(const QString& path)
{
    QList<qint64> pids;
    QDirIterator it(QStringLiteral("/proc"));
    while (it.hasNext()) {
        const QFileInfo entry(it.next());
        bool number = false;
        const qint64 pid = entry.fileName().toLongLong(&number);
        if (number && QFileInfo(entry.filePath() + QStringLiteral("/exe")).symLinkTarget() == path)
            pids.append(pid);
    }
    return pids;
}

// Field n (1-based, after the name) of /proc/PID/stat: 2 the state, 3 the parent, 5 the session.
qint64 statField(qint64 pid, int n)
{
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = file.readAll();
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return n - 2 < fields.size() ? fields.at(n - 2).toLongLong() : -1;
}

class ServerSupervisionTest : public MainWindowFixture, public ::testing::Test
{
protected:
    void SetUp() override
    {
        prepare(DbEngine::SQLite);
        ASSERT_TRUE(folders.make());
        app = folders.app;
        // The server started by the window inherits these: its socket is the test's own.
        runtimeDir.set(QFile::encodeName(folders.run));
        configDirs.set(QFile::encodeName(folders.xdg));
    }
    void TearDown() override
    {
        Close();
        for (qint64 pid : runningFrom(serverPath()))
            ::kill(pid_t(pid), SIGKILL);
        EXPECT_TRUE(QTest::qWaitFor([&] { return runningFrom(serverPath()).isEmpty(); }, 5000));
    }

    QString serverPath() const { return folders.program(); }
    void installServer()
    {
        ASSERT_TRUE(folders.installProgram());
        SettingsFile::write(QDir(app).filePath(QStringLiteral("vigilo.ini")),
            SettingsFile::section(QStringLiteral("Connection"),
                {QStringLiteral("RCT=1"), QStringLiteral("NativeLogin=1"),
                    QStringLiteral("ConnectionString=Provider=SQLite;Data Source=")
                        + inventory->sqliteFile()}));
    }
    QString indicator() { return ui().SrvPanel->Caption(); }
    // The indicator as the timer updates it, until it reads caption (bounded).
    bool indicatorReads(const QString& caption)
    {
        return QTest::qWaitFor(
            [&] {
                form->ShowServerState();
                return indicator() == caption;
            },
            ServerWaitMs);
    }

    ServerFolders folders;
    QString app;
    ScopedEnv runtimeDir {"XDG_RUNTIME_DIR"};
    ScopedEnv configDirs {"XDG_CONFIG_DIRS"};
};

TEST_F(ServerSupervisionTest, WithoutServerBesideTheClientThereIsNoMenuNorIndicator)
{
    Open(app);
    EXPECT_FALSE(form->serverSupervisor().offered());
    EXPECT_FALSE(ui().Server1->menuAction()->isVisible());
    EXPECT_FALSE(ui().SrvPanel->isVisible());
    form->ShowServerState();
    EXPECT_EQ(indicator(), QStringLiteral("Server is NOT running"));
}

// Without a server beside the client the inventory's servers make the indicator: how many, which
// are silent, whether their alerts differ; the tip lists each. The list's re-read reads them again.
TEST_F(ServerSupervisionTest, IndicatorCountsTheInventorysServersAndTheSilentOnes)
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    PingServers::Server alpha;
    alpha.key = QStringLiteral("ops@alpha:/etc/vigilo/vigilo.ini");
    alpha.host = QStringLiteral("alpha");
    alpha.started = now.addDays(-1);
    alpha.pass.ended = now.addSecs(-5);
    alpha.alertsDigest = QStringLiteral("same");
    PingServers::Server bravo = alpha;
    bravo.key = QStringLiteral("ops@bravo:/etc/vigilo/vigilo.ini");
    bravo.host = QStringLiteral("bravo");
    bravo.sites = {QStringLiteral("South")};
    bravo.pass.ended = now.addSecs(-3600);
    PingServers::write(db(), alpha);
    PingServers::write(db(), bravo);
    Open(app);
    EXPECT_FALSE(form->serverSupervisor().offered());
    EXPECT_TRUE(ui().SrvPanel->isVisible());
    EXPECT_EQ(indicator(), QStringLiteral("1 of 2 Servers Silent"));
    EXPECT_EQ(ui().SrvPanel->Color(), QColor(255, 96, 96));
    const QString tip = ui().SrvPanel->toolTip();
    EXPECT_TRUE(tip.contains(QStringLiteral("alpha (every site; process 0): pinging"))) << tip.toStdString();
    EXPECT_TRUE(tip.contains(QStringLiteral("bravo (site South; process 0): silent"))) << tip.toStdString();
    saveScreenshot(form.get(), QStringLiteral("servers-silent.png"));

    // The first re-read comes on the tick after a whole cycle.
    const auto reread = [&] {
        for (int tick = 0; tick <= RefreshCycle::RefreshTicks; ++tick)
            form->WMTimer();
    };
    bravo.pass.ended = now;
    bravo.alertsDigest = QStringLiteral("other");
    PingServers::write(db(), bravo);
    reread();
    EXPECT_EQ(indicator(), QStringLiteral("Servers Alert Differently"));
    bravo.alertsDigest = alpha.alertsDigest;
    PingServers::write(db(), bravo);
    reread();
    EXPECT_EQ(indicator(), QStringLiteral("2 Servers Running"));
    EXPECT_EQ(ui().SrvPanel->Color(), QColor(0, 255, 0));
}

TEST_F(ServerSupervisionTest, IndicatorFollowsARealServerStartedAndClosedFromTheMenu)
{
    installServer();
    form = std::make_unique<TForm1>(QStringList {QStringLiteral("/IniFile"), iniPath}, app);
    EXPECT_TRUE(form->serverSupervisor().offered());
    EXPECT_EQ(indicator(), QStringLiteral("Server is NOT running")); // until the first logon
    EXPECT_EQ(ui().SrvPanel->Color(), QColor(255, 255, 0));
    form.reset();
    Open(app);
    EXPECT_TRUE(ui().SrvPanel->isVisible());
    EXPECT_EQ(indicator(), QStringLiteral("Server is NOT Running"));
    form->Stop1Click(); // nobody to tell: nothing happens
    form->Close1Click();

    form->Restart1Click(); // none runs: starts the one beside the client
    ASSERT_TRUE(indicatorReads(QStringLiteral("Server is Running")));
    EXPECT_EQ(ui().SrvPanel->Color(), QColor(0, 255, 0));
    const QList<qint64> servers = runningFrom(serverPath());
    ASSERT_EQ(servers.size(), 1);
    // Detached: not our child (no zombie when it ends), in a session of its own (outlives us).
    EXPECT_NE(statField(servers.first(), 3), qint64(getpid()));
    EXPECT_NE(statField(servers.first(), 5), qint64(getsid(0)));
    // Its statuses go to the log beside the program's folder, as with scripts/start-pulsar, not
    // to the client's standard error.
    const QString log = QDir(folders.root.path()).filePath(QStringLiteral("pulsar.log"));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            QFile file(log);
            return file.open(QIODevice::ReadOnly) && file.readAll().contains("Pulsar Service started");
        },
        ServerWaitMs));
    EXPECT_NE(QFileInfo(QStringLiteral("/proc/%1/fd/2").arg(servers.first())).symLinkTarget(),
        QFileInfo(QStringLiteral("/proc/self/fd/2")).symLinkTarget());

    form->Stop1Click(); // stops pinging, keeps running, and says so
    EXPECT_TRUE(indicatorReads(QStringLiteral("Server is Stopped")));
    EXPECT_TRUE(ui().SrvPanel->toolTip().contains(QStringLiteral("does not ping")));
    form->Restart1Click(); // posted to the running one: no second copy
    EXPECT_TRUE(indicatorReads(QStringLiteral("Server is Running")));
    EXPECT_EQ(runningFrom(serverPath()).size(), 1);

    form->Close1Click();
    EXPECT_TRUE(indicatorReads(QStringLiteral("Server is NOT Running")));
    EXPECT_EQ(ui().SrvPanel->Color(), QColor(255, 255, 0));
    EXPECT_TRUE(QTest::qWaitFor([&] { return runningFrom(serverPath()).isEmpty(); }, ServerWaitMs));
}

TEST_F(ServerSupervisionTest, ServerThatDoesNotAnswerIsShownAndKeepsItsPlace)
{
    installServer();
    Open(app);
    form->Restart1Click();
    ASSERT_TRUE(indicatorReads(QStringLiteral("Server is Running")));
    const QList<qint64> servers = runningFrom(serverPath());
    ASSERT_EQ(servers.size(), 1);
    const pid_t server = pid_t(servers.first());

    // Stopped by a signal, it lives but answers nothing; its queue fills with the checks.
    ASSERT_EQ(::kill(server, SIGSTOP), 0);
    auto queue = std::make_unique<FullQueue>(ControlChannel::serverName());
    ASSERT_TRUE(queue->full);
    form->ShowServerState();
    EXPECT_NE(indicator(), QStringLiteral("Server NOT Responding")) << "the check waited for the answer";
    ASSERT_TRUE(indicatorReads(QStringLiteral("Server NOT Responding")));
    EXPECT_TRUE(ui().SrvPanel->toolTip().contains(QString::number(server)))
        << ui().SrvPanel->toolTip().toStdString();
    // A start returns once the program runs, so a second server would be there now. The operator
    // is told, and offered to end it (No is the default).
    form->Restart1Click();
    EXPECT_EQ(runningFrom(serverPath()), servers) << "a second server was started beside the first";
    ASSERT_EQ(boxes.requests().size(), 1);
    EXPECT_EQ(boxes.requests()[0].defaultButton, QMessageBox::No);
    EXPECT_TRUE(boxes.texts()[0].startsWith(
        QStringLiteral("The ping server (process %1) does not respond, so Restart was not carried out")
            .arg(server)))
        << boxes.texts()[0].toStdString();

    // Going on, it answers again.
    queue.reset();
    ASSERT_EQ(::kill(server, SIGCONT), 0);
    EXPECT_TRUE(indicatorReads(QStringLiteral("Server is Running")));
    form->Close1Click();
    EXPECT_TRUE(indicatorReads(QStringLiteral("Server is NOT Running")));
}

// A command the server does not take in time is never carried out later: when the server goes on,
// it is as the operator left it, and was told.
TEST_F(ServerSupervisionTest, ACommandToAServerThatDoesNotRespondIsNotCarriedOutLater)
{
    installServer();
    Open(app);
    const struct {
        const char* name;
        bool stoppedBefore; // Server > Stop was chosen before the server hung
        void (TForm1::*command)();
        const char* commandName;
        const char* afterwards;
    } cases[] = {
        {"Restart after a Stop", true, &TForm1::Restart1Click, "Restart", "Server is Stopped"},
        {"Stop", false, &TForm1::Stop1Click, "Stop", "Server is Running"},
        {"Close", false, &TForm1::Close1Click, "Close", "Server is Running"},
    };
    for (const auto& c : cases) {
        boxes.clear();
        if (runningFrom(serverPath()).isEmpty())
            form->Restart1Click();
        ASSERT_TRUE(indicatorReads(QStringLiteral("Server is Running"))) << c.name;
        if (c.stoppedBefore) {
            form->Stop1Click();
            ASSERT_TRUE(indicatorReads(QStringLiteral("Server is Stopped"))) << c.name;
        }
        const qint64 server = ControlChannel::serverProcess();
        ASSERT_GT(server, 0) << c.name;
        ASSERT_EQ(::kill(pid_t(server), SIGSTOP), 0) << c.name;
        (form.get()->*c.command)();
        ASSERT_EQ(boxes.texts().size(), 1) << c.name;
        EXPECT_TRUE(boxes.texts()[0].contains(
            QStringLiteral("does not respond, so %1 was not carried out").arg(QLatin1String(c.commandName))))
            << boxes.texts()[0].toStdString();
        ASSERT_TRUE(indicatorReads(QStringLiteral("Server NOT Responding"))) << c.name;
        ASSERT_EQ(::kill(pid_t(server), SIGCONT), 0) << c.name;
        // The indicator's query reached the server after the command: the server has read both.
        EXPECT_TRUE(indicatorReads(QLatin1String(c.afterwards))) << c.name;
        EXPECT_EQ(runningFrom(serverPath()), QList<qint64> {server}) << c.name;
        if (c.stoppedBefore)
            form->Restart1Click();
    }
}

// Yes to the offer ends the server that does not respond, by the process id in its lock, and a
// Restart starts a new one in its place.
TEST_F(ServerSupervisionTest, AServerThatDoesNotRespondIsEndedOnRequest)
{
    installServer();
    Open(app);
    for (const bool restart : {true, false}) {
        boxes.clear();
        if (runningFrom(serverPath()).isEmpty())
            form->Restart1Click();
        ASSERT_TRUE(indicatorReads(QStringLiteral("Server is Running")));
        const qint64 hung = ControlChannel::serverProcess();
        ASSERT_EQ(runningFrom(serverPath()), QList<qint64> {hung});
        ASSERT_EQ(::kill(pid_t(hung), SIGSTOP), 0);
        boxes.queueAnswer(QMessageBox::Yes);
        restart ? form->Restart1Click() : form->Stop1Click();
        EXPECT_EQ(boxes.texts().size(), 1) << boxes.texts().join(u'|').toStdString();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !runningFrom(serverPath()).contains(hung); }, ServerWaitMs))
            << "restart " << restart;
        if (restart) {
            EXPECT_TRUE(indicatorReads(QStringLiteral("Server is Running")));
            EXPECT_TRUE(QTest::qWaitFor([&] { return runningFrom(serverPath()).size() == 1; }, ServerWaitMs));
            EXPECT_NE(ControlChannel::serverProcess(), hung);
        } else {
            EXPECT_TRUE(indicatorReads(QStringLiteral("Server is NOT Running")));
        }
    }
}

TEST_F(ServerSupervisionTest, AutostartItemsFollowTheEntry)
{
    installServer();
    Open(app);
    form->Server1Click(); // no autostart folder: neither item
    EXPECT_FALSE(ui().AutoStart1->isEnabled());
    EXPECT_FALSE(ui().StopAutoStart1->isEnabled());

    ASSERT_TRUE(QDir().mkpath(Autostart::folder()));
    form->Server1Click();
    EXPECT_TRUE(ui().AutoStart1->isEnabled());
    EXPECT_FALSE(ui().StopAutoStart1->isEnabled());
    form->AutoStart1Click();
    QFile entry(Autostart::entryPath());
    ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
    const QByteArray exec = QByteArray("Exec=\"") + QFile::encodeName(serverPath()) + QByteArray("\"");
    EXPECT_TRUE(entry.readAll().contains(exec));
    form->Server1Click();
    EXPECT_FALSE(ui().AutoStart1->isEnabled());
    EXPECT_TRUE(ui().StopAutoStart1->isEnabled());
    form->StopAutoStart1Click();
    EXPECT_FALSE(QFile::exists(Autostart::entryPath()));
    form->Server1Click();
    EXPECT_TRUE(ui().AutoStart1->isEnabled());
}

} // namespace
