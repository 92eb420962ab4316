#include "platform/control/ServerTermination.h"

#include "platform/control/ControlChannel.h"

#include "tests/support/ScopedEnv.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <unistd.h>

namespace
{

// Only the process that holds the server's lock and runs the server program is ended: a stale or
// wrong process id must never end somebody else's process. (Ending a real server is shown by the
// client's supervision test.)
TEST(ServerTermination, EndsNoProcessButTheServerThatHoldsTheLock)
{
    QTemporaryDir runtime;
    ASSERT_TRUE(runtime.isValid());
    const ScopedEnv runtimeDir("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    // This test holds the lock, though it is no server program.
    ControlChannel channel;
    ASSERT_EQ(channel.listen(), ControlChannel::ListenResult::Listening);
    QProcess other;
    other.start(QStringLiteral("sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted(5000));

    const struct {
        const char* name;
        qint64 pid;
    } cases[] = {
        {"the lock holder runs another program", qint64(::getpid())},
        {"a process without the lock", other.processId()},
        {"no process id", 0},
        {"an unreadable process id", -1},
    };
    for (const auto& c : cases) {
        const ServerTermination::Result result = ServerTermination::end(c.pid, 100);
        EXPECT_FALSE(result.ended) << c.name;
        EXPECT_FALSE(result.error.isEmpty()) << c.name;
    }
    EXPECT_EQ(other.state(), QProcess::Running);
    other.kill();
    EXPECT_TRUE(other.waitForFinished(5000));
}

} // namespace
