// A command run as the alert runner runs it: real processes, bounded waits. Whatever the command
// starts, however it hides, ends with the run.
#include "platform/shell/LimitedProcess.h"

#include "tests/support/ProcessState.h"
#include "tests/support/ShellScript.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <signal.h>

namespace
{

constexpr int GenerousMs = 30000;

class LimitedProcessTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(FFolder.isValid()); }

    // A shell script of the test's own, executable, with its body.
    QString script(const QString& name, const QByteArray& body)
    {
        return writeShellScript(FFolder.filePath(name), body);
    }

    // Starts a run that tells its lines and its outcome to the test.
    std::unique_ptr<LimitedProcess> start(const QString& program, const QStringList& arguments = {},
        LimitedProcess::Containment containment = LimitedProcess::Containment::Automatic, int timeLimit = 30)
    {
        lines.clear();
        outcome.clear();
        auto run = std::make_unique<LimitedProcess>();
        run->setContainment(containment);
        QObject::connect(
            run.get(), &LimitedProcess::outputLine, [this](const QString& line) { lines << line; });
        QObject::connect(
            run.get(), &LimitedProcess::finished, [this](const QString& text) { outcome = text; });
        run->start(program, arguments, QProcessEnvironment::systemEnvironment(), {}, timeLimit * 1000);
        FRun = run.get();
        return run;
    }
    // Serves events without pause, so that a command's output flows as it would in the server.
    bool waitEnd() const
    {
        QSignalSpy ended(FRun, &LimitedProcess::finished);
        return !outcome.isEmpty() || ended.wait(GenerousMs);
    }

    // The table of ways a command's children escape it, each ended each way a run ends.
    void everyEscapeEndsWithTheRun(LimitedProcess::Containment containment);

    QTemporaryDir FFolder;
    QStringList lines;
    QString outcome;
    LimitedProcess* FRun = nullptr;
};

// Each starts a process that outlives the command unless the run ends it, and writes its process
// id to "$1" (whole, through a rename).
const struct {
    const char* name;
    QByteArray start;
} Escapes[] = {
    {"a background child", "sleep 600 &\necho $! > \"$1.new\"; mv \"$1.new\" \"$1\"\n"},
    {"a child in a session of its own",
        "setsid sh -c 'echo $$ > \"$1.new\"; mv \"$1.new\" \"$1\"; exec sleep 600' escape \"$1\" &\n"},
    {"a grandchild whose parent has ended",
        "sh -c 'sleep 600 & echo $! > \"$1.new\"; mv \"$1.new\" \"$1\"' escape \"$1\" &\n"},
    {"a grandchild in a session of its own whose parent has ended",
        "setsid sh -c 'setsid sleep 600 & echo $! > \"$1.new\"; mv \"$1.new\" \"$1\"' escape \"$1\" &\n"},
};

enum class End { CommandExits, TimeLimit, RunDropped };
const struct {
    const char* name;
    End end;
    QByteArray last;
} Ends[] = {
    {"the command exits", End::CommandExits, "exit 0\n"},
    {"its time runs out", End::TimeLimit, "exec sleep 600\n"},
    {"the run is dropped, as by a closing server", End::RunDropped, "exec sleep 600\n"},
};

void LimitedProcessTest::everyEscapeEndsWithTheRun(LimitedProcess::Containment containment)
{
    int made = 0;
    for (const auto& escape : Escapes) {
        for (const auto& end : Ends) {
            SCOPED_TRACE(std::string(escape.name) + ", " + end.name);
            const QString pidFile = FFolder.filePath(QStringLiteral("pid-%1").arg(++made));
            const QString program = script(QStringLiteral("escape-%1").arg(made),
                escape.start + "while [ ! -e \"$1\" ]; do sleep 0.02; done\n" + end.last);
            auto run = start(program, {pidFile}, containment, end.end == End::TimeLimit ? 1 : 30);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QFile::exists(pidFile); }, GenerousMs));
            QFile file(pidFile);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly));
            const qint64 pid = file.readAll().trimmed().toLongLong();
            ASSERT_GT(pid, 0);
            if (end.end == End::RunDropped) {
                run.reset();
            } else {
                ASSERT_TRUE(waitEnd());
                EXPECT_EQ(outcome,
                    end.end == End::CommandExits ? QStringLiteral("exit status 0")
                                                 : QStringLiteral("killed after its time limit of 1 s"));
            }
            EXPECT_TRUE(QTest::qWaitFor([pid] { return !processLives(pid); }, GenerousMs));
            if (processLives(pid))
                ::kill(pid_t(pid), SIGKILL);
        }
    }
    // Nothing the runs left came back to this process unreaped.
    EXPECT_TRUE(zombieChildren().isEmpty());
}

TEST_F(LimitedProcessTest, WithoutACgroupNothingTheCommandStartedOutlivesIt)
{
    everyEscapeEndsWithTheRun(LimitedProcess::Containment::Supervisor);
}

TEST_F(LimitedProcessTest, InACgroupNothingTheCommandStartedOutlivesIt)
{
    const QString why = CommandCgroup::unavailable();
    if (!why.isEmpty())
        GTEST_SKIP() << "no cgroup for a run here: " << why.toStdString();
    // The command runs in a cgroup of the run's own, not in the test's.
    auto run = start(QStringLiteral("/bin/sh"),
        {QStringLiteral("-c"), QStringLiteral("grep ^0:: /proc/self/cgroup")},
        LimitedProcess::Containment::Cgroup);
    ASSERT_TRUE(waitEnd());
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines.first().contains(QStringLiteral("/run-%1-").arg(::getpid())))
        << lines.first().toStdString();
    everyEscapeEndsWithTheRun(LimitedProcess::Containment::Cgroup);
}

// The supervisor hands on how the command ended, and a "kill 0" in the command's own group
// does not end the run early.
TEST_F(LimitedProcessTest, TheOutcomeIsTheCommands)
{
    const struct {
        const char* command;
        QString outcome;
    } cases[] = {
        {"exit 7", QStringLiteral("exit status 7")},
        {"kill -s KILL $$", QStringLiteral("killed by signal 9")},
        {"trap '' TERM; kill 0; echo after; exit 3", QStringLiteral("exit status 3")},
    };
    for (const auto containment :
        {LimitedProcess::Containment::Supervisor, LimitedProcess::Containment::Automatic}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.command);
            auto run = start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QString::fromLatin1(c.command)}, containment);
            ASSERT_TRUE(waitEnd());
            EXPECT_EQ(outcome, c.outcome);
        }
    }
}

// A line is handed on up to its bound, however long the command makes it: the rest is dropped
// as it is read, never gathered.
TEST_F(LimitedProcessTest, ALongLineIsCutAtItsBound)
{
    constexpr int Most = LimitedProcess::MostLineBytes;
    const QString cut = QStringLiteral(" ... (line cut at %1 bytes)").arg(Most);
    const struct {
        const char* name;
        QByteArray command;
        QStringList lines;
    } cases[] = {
        {"50 MB on one line", "head -c 50000000 /dev/zero | tr '\\0' x; printf '\\nafter\\n'",
            {QString(Most, u'x') + cut, QStringLiteral("after")}},
        {"50 MB without a line end", "head -c 50000000 /dev/zero | tr '\\0' x", {QString(Most, u'x') + cut}},
        {"a line of the bound exactly",
            QByteArray("head -c ") + QByteArray::number(Most) + " /dev/zero | tr '\\0' x",
            {QString(Most, u'x')}},
        {"a character split by the bound",
            QByteArray("printf a; head -c ") + QByteArray::number(Most)
                + " /dev/zero | tr '\\0' x | sed 's/x/\xc3\xa9/g'",
            {QStringLiteral("a") + QString((Most - 1) / 2, QChar(0xE9)) + cut}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto run = start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QString::fromUtf8(c.command)});
        ASSERT_TRUE(waitEnd());
        EXPECT_EQ(outcome, QStringLiteral("exit status 0"));
        ASSERT_EQ(lines.size(), c.lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i] == c.lines[i])
                << "line " << i << " has " << lines[i].size() << " characters";
    }
}

} // namespace
