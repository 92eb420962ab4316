// The alert command as the runner starts it: real processes, bounded waits, everything it started
// gone at the end.
#include "server/AlertRunner.h"

#include "inventory/DayCount.h"
#include "tests/support/ProcessState.h"
#include "tests/support/QStringPrinters.h"
#include "tests/support/ShellScript.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <signal.h>

namespace
{

constexpr int GenerousMs = 30000;

class AlertRunnerTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FFolder.isValid()); }

    // A shell script of the test's own, executable, with its body.
    QString script(const QString& name, const QByteArray& body)
    {
        return writeShellScript(FFolder.filePath(name), body);
    }

    std::unique_ptr<AlertRunner> runner(const QString& command, int timeLimit = 30)
    {
        auto made = std::make_unique<AlertRunner>(
            AlertRunner::Reports {[this](const QString& text) { statuses << text; },
                [this](const QString& text) { details << text; }});
        made->configure(settings(command, timeLimit));
        return made;
    }
    static AlertSettings::Alerts settings(
        const QString& command, int timeLimit = 30, int flood = AlertSettings::DefaultFlood)
    {
        AlertSettings::Alerts made;
        made.command = command;
        made.timeLimit = timeLimit;
        made.flood = flood;
        return made;
    }

    static QList<AlertChange> changes(int count, AlertChange::Event event = AlertChange::Event::Down)
    {
        QList<AlertChange> made;
        for (int i = 0; i < count; ++i) {
            AlertChange change;
            change.event = event;
            change.key = i + 1;
            change.address = QStringLiteral("127.0.0.%1").arg(i + 1);
            change.time = nowDayCount();
            made << change;
        }
        return made;
    }

    static bool waitIdle(const AlertRunner& runner)
    {
        return QTest::qWaitFor([&] { return runner.idle(); }, GenerousMs);
    }

    QTemporaryDir FFolder;
    QStringList statuses;
    QStringList details;
};

// The command runs beside its caller: send returns while it still runs. Its output and how it
// ended are told line by line with the change they belong to.
TEST_F(AlertRunnerTest, OutputAndExitStatusAreToldWithTheirChange)
{
    const QString go = FFolder.filePath(QStringLiteral("go"));
    auto alerts
        = runner(script(QStringLiteral("tell"),
                     "while [ ! -e \"$1\" ]; do sleep 0.05; done\necho \"$VIGILO_EVENT at $VIGILO_ADDRESS\"\n"
                     "echo 'to standard error' >&2\nexit 3\n")
            + u' ' + go);
    alerts->send(changes(1, AlertChange::Event::Up));
    EXPECT_FALSE(alerts->idle());
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitIdle(*alerts));
    EXPECT_EQ(details,
        QStringList({QStringLiteral("Alert up 127.0.0.1: up at 127.0.0.1"),
            QStringLiteral("Alert up 127.0.0.1: to standard error"),
            QStringLiteral("Alert up 127.0.0.1: exit status 3")}));
    EXPECT_TRUE(statuses.isEmpty());
}

// A command that hangs is killed at its limit together with what it started; it did not keep the
// caller waiting.
TEST_F(AlertRunnerTest, ASlowCommandIsKilledWithItsChildrenAtItsLimit)
{
    const QString childFile = FFolder.filePath(QStringLiteral("child"));
    auto alerts = runner(script(QStringLiteral("hang"), "sleep 600 &\necho $! > \"$1\"\necho started\nwait\n")
            + u' ' + childFile,
        1);
    alerts->send(changes(1));
    EXPECT_FALSE(alerts->idle());
    ASSERT_TRUE(waitIdle(*alerts));
    EXPECT_EQ(details,
        QStringList({QStringLiteral("Alert down 127.0.0.1: started"),
            QStringLiteral("Alert down 127.0.0.1: killed after its time limit of 1 s")}));
    QFile child(childFile);
    ASSERT_TRUE(child.open(QIODevice::ReadOnly));
    const qint64 pid = child.readAll().trimmed().toLongLong();
    ASSERT_GT(pid, 0);
    EXPECT_TRUE(QTest::qWaitFor([pid] { return !processLives(pid); }, GenerousMs));
    if (processLives(pid))
        ::kill(pid_t(pid), SIGKILL);
}

// A few run at a time; the others wait their turn and all of them run in the end.
TEST_F(AlertRunnerTest, AFewRunAtATimeAndTheRestWaitTheirTurn)
{
    const QString go = FFolder.filePath(QStringLiteral("go"));
    const QString ran = FFolder.filePath(QStringLiteral("ran"));
    QDir().mkpath(ran);
    auto alerts = runner(script(QStringLiteral("wait"),
                             "touch \"$2/$VIGILO_ADDRESS\"\nwhile [ ! -e \"$1\" ]; do sleep 0.05; done\n")
        + u' ' + go + u' ' + ran);
    constexpr int Count = AlertRunner::MostRunning + 2;
    alerts->send(changes(Count));
    EXPECT_EQ(alerts->running(), AlertRunner::MostRunning);
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return QDir(ran).entryList(QDir::Files).size() == AlertRunner::MostRunning; }, GenerousMs));
    EXPECT_EQ(alerts->running(), AlertRunner::MostRunning);
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitIdle(*alerts));
    EXPECT_EQ(QDir(ran).entryList(QDir::Files).size(), Count);
    EXPECT_EQ(details.filter(QStringLiteral(": exit status 0")).size(), Count);
}

// Runs the queue cannot hold are dropped, and each pass says in one status how many events
// went untold, a "many" run counting all of its changes.
TEST_F(AlertRunnerTest, DroppedEventsAreCountedOncePerPass)
{
    const QString go = FFolder.filePath(QStringLiteral("go"));
    const QString command
        = script(QStringLiteral("wait"), "while [ ! -e \"$1\" ]; do sleep 0.05; done\n") + u' ' + go;
    auto alerts = runner(command);
    constexpr int Held = AlertRunner::MostRunning + AlertRunner::MostWaiting;
    constexpr int NoFlood = 100000;
    const struct {
        int changes;
        int flood;
        int dropped;
    } passes[] = {
        {Held + 5, NoFlood, 5},
        {3, NoFlood, 3},
        {10, 1, 10},
    };
    for (const auto& pass : passes) {
        statuses.clear();
        alerts->configure(settings(command, 30, pass.flood));
        alerts->send(changes(pass.changes));
        EXPECT_EQ(statuses,
            QStringList {QStringLiteral("Alerts: %1 events dropped, since %2 runs wait already")
                             .arg(pass.dropped)
                             .arg(AlertRunner::MostWaiting)});
    }
    QFile(go).open(QIODevice::WriteOnly);
    ASSERT_TRUE(waitIdle(*alerts));
    EXPECT_EQ(details.filter(QStringLiteral(": exit status 0")).size(), Held);
}

// A command that cannot be found is said once for all the changes of a pass, not once a device,
// and nothing is started.
TEST_F(AlertRunnerTest, AMissingCommandIsToldOncePerPass)
{
    const struct {
        QString command;
        QString told;
    } cases[] = {
        {QStringLiteral("/nonexistent/alert --now"),
            QStringLiteral("Alerts: cannot run \"/nonexistent/alert\": it is not an executable file")},
        {QStringLiteral("no-such-alert-command"),
            QStringLiteral("Alerts: cannot run \"no-such-alert-command\": it is not found on PATH")},
    };
    for (const auto& c : cases) {
        statuses.clear();
        auto alerts = runner(c.command);
        for (int pass = 1; pass <= 2; ++pass) {
            alerts->send(changes(3));
            EXPECT_TRUE(alerts->idle());
            ASSERT_EQ(statuses.size(), pass);
            EXPECT_TRUE(
                statuses.last().startsWith(c.told) && statuses.last().endsWith(u"; 3 changes not told"))
                << statuses.last().toStdString();
        }
    }
    EXPECT_TRUE(details.isEmpty());
}

// A closing server gives the runs going a moment: one that ends in it is told as always, the
// others are killed and counted with those that never started.
TEST_F(AlertRunnerTest, AClosingServerLetsQuickRunsEndAndKillsTheRest)
{
    auto alerts = runner(script(QStringLiteral("close"),
        "if [ \"$VIGILO_ADDRESS\" = 127.0.0.1 ]; then echo sent; exit 0; fi\nexec sleep 600\n"));
    alerts->send(changes(AlertRunner::MostRunning + 2));
    alerts.reset();
    EXPECT_EQ(details,
        QStringList({QStringLiteral("Alert down 127.0.0.1: sent"),
            QStringLiteral("Alert down 127.0.0.1: exit status 0"),
            QStringLiteral("Alerts: the server ends; %1 runs killed, 2 not started")
                .arg(AlertRunner::MostRunning - 1)}));
}

} // namespace
