/*
 * Makes, fills, kills and removes a cgroup version 2 folder for one run, directly below the folder
 * of this process's own cgroup as found through /proc/self/cgroup and /proc/self/mountinfo. make()
 * creates the folder and keeps cgroup.procs open for the child to join; killAll() ends its
 * processes through cgroup.kill, or by freezing and signalling each listed process; remove() waits
 * for it to empty and deletes it. A folder that cannot be deleted yet is kept in a process-wide
 * list and retried by the next make().
 */
#include "platform/shell/CommandCgroup.h"

#include <QByteArray>
#include <QDeadlineTimer>
#include <QFile>
#include <QStringList>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

// A killed process leaves its cgroup within milliseconds; this only bounds a stuck one.
constexpr int RemoveWaitMs = 1000;

// Reads at most 1 MiB; a file that cannot be opened gives an empty array.
QByteArray readSmallFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return file.read(1 << 20);
}

bool writeFile(const QString& path, const QByteArray& text)
{
    // No O_CREAT, so a missing file gives false, which killAll() takes as a kernel without
    // cgroup.kill. True only when one write took every byte.
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return written;
}

// Undoes the escapes of /proc/self/mountinfo (a blank is "\040").
QByteArray unescaped(const QByteArray& field)
{
    QByteArray plain;
    for (qsizetype i = 0; i < field.size(); ++i) {
        // An escape is a backslash and three octal digits, so "a\040b" becomes "a b".
        if (field[i] == '\\' && i + 3 < field.size()) {
            plain += char(field.mid(i + 1, 3).toInt(nullptr, 8));
            i += 3;
        } else {
            plain += field[i];
        }
    }
    return plain;
}

// The folder of this process's own cgroup in the version 2 hierarchy, or why there is none.
QString ownFolder(QString& why)
{
    QByteArray own;
    // The version 2 entry reads "0::/user.slice/app", leaving own as "/user.slice/app".
    for (const QByteArray& line : readSmallFile(QStringLiteral("/proc/self/cgroup")).split('\n'))
        if (line.startsWith("0::"))
            own = line.mid(3);
    if (own.isEmpty()) {
        why = QStringLiteral("this process is in no cgroup of version 2");
        return {};
    }
    // "id parent major:minor root mountpoint options ... - type source superoptions"
    for (const QByteArray& line : readSmallFile(QStringLiteral("/proc/self/mountinfo")).split('\n')) {
        const QList<QByteArray> fields = line.split(' ');
        const qsizetype dash = fields.indexOf("-");
        // Fields 3 (root) and 4 (mount point) must come before the "-", and the type after it must
        // be cgroup2.
        if (dash < 5 || dash + 1 >= fields.size() || fields[dash + 1] != "cgroup2")
            continue;
        const QByteArray root = unescaped(fields[3]);
        // The mount's root must be own itself or a whole-folder prefix of it: root "/user.slice"
        // matches own "/user.slice/app" but not "/user.slicer".
        if (root != "/" && !own.startsWith(QByteArray(root + '/')) && own != root)
            continue;
        // With mount point /sys/fs/cgroup and root "/", own "/user.slice/app" gives
        // "/sys/fs/cgroup/user.slice/app"; a below of "/" gives the mount point alone.
        const QByteArray below = root == "/" ? own : own.mid(root.size());
        return QFile::decodeName(unescaped(fields[4]) + (below == "/" ? QByteArray() : below));
    }
    why = QStringLiteral("no cgroup version 2 file system is mounted");
    return {};
}

// Cgroups that were still busy when their run ended, tried again with the next one.
QStringList& Leftovers()
{
    static QStringList leftovers;
    return leftovers;
}

void removeLeftovers()
{
    QStringList& leftovers = Leftovers();
    leftovers.erase(std::remove_if(leftovers.begin(), leftovers.end(),
                        [](const QString& path) {
                            // Dropped when removed or already gone; any other failure, such as
                            // EBUSY, keeps it for the next try.
                            return ::rmdir(QFile::encodeName(path).constData()) == 0 || errno == ENOENT;
                        }),
        leftovers.end());
}

bool populated(const QString& path)
{
    return readSmallFile(path + QStringLiteral("/cgroup.events")).contains("populated 1");
}

} // namespace

CommandCgroup::~CommandCgroup()
{
    remove();
}

QString CommandCgroup::unavailable()
{
    QString why;
    const QString folder = ownFolder(why);
    if (folder.isEmpty())
        return why;
    // The folder and its cgroup.procs must both be writable by this user.
    if (::access(QFile::encodeName(folder).constData(), W_OK) != 0
        || ::access(QFile::encodeName(folder + QStringLiteral("/cgroup.procs")).constData(), W_OK) != 0)
        return QStringLiteral("the cgroup %1 is not delegated to this user").arg(folder);
    return {};
}

bool CommandCgroup::make()
{
    removeLeftovers();
    QString why;
    const QString folder = ownFolder(why);
    if (folder.isEmpty())
        return false;
    static std::atomic<int> runs {0};
    // One number per make() in this process, so folders read run-4242-1, run-4242-2 and so on; the
    // atomic keeps two threads from sharing one.
    const QString path = folder + QStringLiteral("/run-%1-%2").arg(::getpid()).arg(runs.fetch_add(1) + 1);
    if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
        return false;
    FJoin
        = ::open(QFile::encodeName(path + QStringLiteral("/cgroup.procs")).constData(), O_WRONLY | O_CLOEXEC);
    // Without a join descriptor the folder is useless, so it is removed again.
    if (FJoin < 0) {
        ::rmdir(QFile::encodeName(path).constData());
        return false;
    }
    FPath = path;
    return true;
}

void CommandCgroup::killAll() const
{
    // Nothing to do when none was made; one successful write to cgroup.kill ends everything.
    if (FPath.isEmpty() || writeFile(FPath + QStringLiteral("/cgroup.kill"), "1"))
        return;
    // Kernels before 5.14 have no cgroup.kill: frozen, nothing in it can start another process
    // while the list is killed.
    writeFile(FPath + QStringLiteral("/cgroup.freeze"), "1");
    // At most 10 rounds; a round that finds no pid to signal ends the loop.
    for (int round = 0; round < 10; ++round) {
        const QList<QByteArray> pids = readSmallFile(FPath + QStringLiteral("/cgroup.procs")).split('\n');
        bool any = false;
        for (const QByteArray& pid : pids) {
            if (pid.toInt() > 0) {
                ::kill(pid.toInt(), SIGKILL);
                any = true;
            }
        }
        if (!any)
            break;
    }
    // Thawed again whatever the rounds achieved.
    writeFile(FPath + QStringLiteral("/cgroup.freeze"), "0");
}

void CommandCgroup::remove()
{
    if (FPath.isEmpty())
        return;
    // Killed first so that populated can drop to 0 during the wait.
    killAll();
    ::close(FJoin);
    FJoin = -1;
    // cgroup.events signals each change of "populated" to poll().
    const int events = ::open(
        QFile::encodeName(FPath + QStringLiteral("/cgroup.events")).constData(), O_RDONLY | O_CLOEXEC);
    const QDeadlineTimer deadline(RemoveWaitMs);
    // Waits at most RemoveWaitMs in steps of at most 50 ms; without an events descriptor it does
    // not wait.
    while (populated(FPath) && !deadline.hasExpired() && events >= 0) {
        pollfd change {events, POLLPRI, 0};
        ::poll(&change, 1, int(qMin<qint64>(deadline.remainingTime(), 50)));
    }
    if (events >= 0)
        ::close(events);
    // Still busy: kept for removeLeftovers() at the next make().
    if (::rmdir(QFile::encodeName(FPath).constData()) != 0 && errno != ENOENT)
        Leftovers() << FPath;
    // Cleared so that a later call, such as the destructor's, does nothing.
    FPath.clear();
}
