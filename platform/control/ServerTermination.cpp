#include "platform/control/ServerTermination.h"

#include "platform/control/ControlChannel.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace
{

const QString ServerProgramName = QStringLiteral("pulsar");

// The process descriptor calls, straight to the kernel: the C library's declarations of them are
// not usable from C++ everywhere.
int pidfdOpen(qint64 pid)
{
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0u));
}

bool pidfdSignal(int pidfd, int signal)
{
    return ::syscall(SYS_pidfd_send_signal, pidfd, signal, nullptr, 0u) == 0;
}

QString systemError()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// The program the process runs, by the name of its file; a file replaced since it started reads
// "pulsar (deleted)".
bool runsServerProgram(qint64 pid)
{
    const QString exe = QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
    const QString name = QFileInfo(exe).fileName();
    return name == ServerProgramName || name == ServerProgramName + QStringLiteral(" (deleted)");
}

bool ownedByMe(qint64 pid)
{
    struct stat info {
    };
    return ::stat(QFile::encodeName(QStringLiteral("/proc/%1").arg(pid)).constData(), &info) == 0
        && info.st_uid == ::geteuid();
}

// Waits until the process has ended; false when it still runs after timeoutMs.
bool waitForEnd(int pidfd, int timeoutMs)
{
    pollfd watch {pidfd, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&watch, 1, timeoutMs);
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

} // namespace

ServerTermination::Result ServerTermination::end(qint64 pid, int graceMs)
{
    Result result;
    // The process is held by a descriptor first and checked afterwards, so that the signals
    // reach the process that was checked even if its id were reused meanwhile.
    const int pidfd = pid > 0 ? pidfdOpen(pid) : -1;
    if (pidfd < 0) {
        result.error = pid > 0 ? systemError() : QStringLiteral("its process id cannot be read");
        return result;
    }
    if (ControlChannel::serverProcess() != pid || !runsServerProgram(pid) || !ownedByMe(pid)) {
        ::close(pidfd);
        result.error = QStringLiteral("process %1 is not this user's ping server").arg(pid);
        return result;
    }
    // A stopped process keeps a terminate request pending until it goes on.
    if (pidfdSignal(pidfd, SIGTERM))
        pidfdSignal(pidfd, SIGCONT);
    result.ended = waitForEnd(pidfd, graceMs);
    if (!result.ended) {
        if (pidfdSignal(pidfd, SIGKILL) || errno == ESRCH)
            result.ended = waitForEnd(pidfd, KillWaitMs);
        if (!result.ended)
            result.error = QStringLiteral("it did not end even when killed");
    }
    ::close(pidfd);
    return result;
}
