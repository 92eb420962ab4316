/*
 * Wraps the ip program to create, configure and delete named network namespaces, and runs code
 * inside one on a thread that enters it with setns. Names carry the process id and a counter, and
 * the first construction in a process deletes namespaces left by dead processes. Failures of ip
 * come back as its merged output, thrown as std::runtime_error on the throwing paths, while
 * deletion and the orphan sweep ignore them.
 */
#include "tests/support/NetNamespace.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

namespace
{

constexpr int CommandTimeoutMs = 10000;

QString ipProgram()
{
    // Only these folders are searched, not PATH; an empty result marks ip as missing.
    return QStandardPaths::findExecutable(QStringLiteral("ip"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
            QStringLiteral("/bin")});
}

// Runs `ip arguments` with a bounded wait; returns an error text, empty on success.
QString runIp(const QStringList& arguments, QString* output = nullptr)
{
    const QString program = ipProgram();
    if (program.isEmpty())
        return QStringLiteral("the ip program (iproute2) is not installed");
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start();
    // A hung ip is killed and reaped with a second bounded wait, so a call never blocks longer
    // than twice the limit.
    if (!process.waitForFinished(CommandTimeoutMs)) {
        process.kill();
        process.waitForFinished(CommandTimeoutMs);
        return QStringLiteral("ip %1: no end within %2 ms").arg(arguments.join(u' ')).arg(CommandTimeoutMs);
    }
    // Standard output and error are merged, so the returned error text carries ip's own complaint.
    const QString text = QString::fromLocal8Bit(process.readAll()).trimmed();
    if (output)
        *output = text;
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        return QStringLiteral("ip %1: %2").arg(arguments.join(u' '), text);
    return {};
}

void runIpOrThrow(const QStringList& arguments)
{
    const QString error = runIp(arguments);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

// Namespaces left by test processes that died before deleting theirs.
void removeOrphans()
{
    QString list;
    if (!runIp({QStringLiteral("netns"), QStringLiteral("list")}, &list).isEmpty())
        return;
    // For a line starting "<prefix>-4242-0 (id: 3)", group 1 is the whole name and group 2 the
    // creator's pid, 4242.
    static const QRegularExpression ours(
        QStringLiteral("^(vigilo-(\\d+)-\\d+)\\b"), QRegularExpression::MultilineOption);
    for (auto match = ours.globalMatch(list); match.hasNext();) {
        const QRegularExpressionMatch found = match.next();
        const pid_t pid = pid_t(found.captured(2).toLongLong());
        // Signal 0 only probes the pid: ESRCH means no such process, so a namespace whose owner
        // lives, even under another user (EPERM), is kept.
        if (pid != getpid() && ::kill(pid, 0) != 0 && errno == ESRCH)
            runIp({QStringLiteral("netns"), QStringLiteral("delete"), found.captured(1)});
    }
}

QString nextName()
{
    // The pid keeps names apart between processes and the atomic counter between threads of one
    // process.
    static std::atomic<int> counter {0};
    return QStringLiteral("vigilo-%1-%2").arg(getpid()).arg(counter++);
}

} // namespace

QString NetNamespace::unavailableReason()
{
    // Computed once per process; the probe makes and deletes a real namespace, so a missing kernel
    // feature shows as the probe's exception text.
    static const QString reason = [] {
        if (geteuid() != 0)
            return QStringLiteral("creating network namespaces needs root (CI runs the tests as root)");
        if (ipProgram().isEmpty())
            return QStringLiteral("the ip program (iproute2) is not installed");
        try {
            NetNamespace probe;
        } catch (const std::exception& e) {
            return QStringLiteral("network namespaces are not available here: %1")
                .arg(QString::fromUtf8(e.what()));
        }
        return QString();
    }();
    return reason;
}

NetNamespace::NetNamespace()
    : FName(nextName())
{
    // A static local runs its initializer once, thread-safely, so the orphan sweep happens only
    // before the first namespace of the process.
    static const bool cleaned = (removeOrphans(), true);
    Q_UNUSED(cleaned);
    runIpOrThrow({QStringLiteral("netns"), QStringLiteral("add"), FName});
    // A throwing constructor gets no destructor call, so the namespace just added is deleted here
    // before rethrowing.
    try {
        ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
    } catch (...) {
        runIp({QStringLiteral("netns"), QStringLiteral("delete"), FName});
        throw;
    }
}

NetNamespace::~NetNamespace()
{
    // Deleting the namespace also removes the veth ends inside it.
    runIp({QStringLiteral("netns"), QStringLiteral("delete"), FName});
}

QStringList NetNamespace::words(const char* text, const char* argument)
{
    const QString words = QString::fromLatin1(text);
    return (argument ? words.arg(QString::fromLatin1(argument)) : words).split(u' ');
}

void NetNamespace::ip(const QStringList& arguments) const
{
    runIpOrThrow(QStringList {QStringLiteral("-n"), FName} + arguments);
}

QStringList NetNamespace::execPrefix() const
{
    return {ipProgram(), QStringLiteral("netns"), QStringLiteral("exec"), FName};
}

void NetNamespace::setSysctl(const QString& key, const QString& value) const
{
    // /proc/sys/net shows the namespace of the thread that opens it.
    const QString path = QStringLiteral("/proc/sys/") + QString(key).replace(u'.', u'/');
    // run waits for the thread, so capturing path, key and value by reference stays valid; the key
    // "net.ipv4.ip_forward" opens /proc/sys/net/ipv4/ip_forward.
    run([&] {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(value.toUtf8()) < 0 || !file.flush())
            throw std::runtime_error(
                QStringLiteral("cannot set %1 = %2: %3").arg(key, value, file.errorString()).toStdString());
    });
}

std::future<void> NetNamespace::start(std::function<void()> work) const
{
    const QString path = QStringLiteral("/run/netns/") + FName;
    // std::launch::async forces a fresh thread and setns moves only that thread, so the caller
    // keeps its namespace; the future blocks in its destructor until the work ends, and an
    // exception thrown here or by work is rethrown by get().
    return std::async(std::launch::async, [path, work = std::move(work)] {
        const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        // The file under /run/netns is the one ip netns add made for this name; errno is saved
        // before close can change it, and the descriptor may be closed once setns succeeded.
        if (fd < 0 || ::setns(fd, CLONE_NEWNET) != 0) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            throw std::runtime_error(
                QStringLiteral("cannot enter %1: %2")
                    .arg(path, QString::fromStdString(std::generic_category().message(error)))
                    .toStdString());
        }
        ::close(fd);
        work();
    });
}

// The veth is created first, since addresses and link state need the devices; addresses go on
// before the links come up.
void NetNamespace::link(const NetNamespace& a, const QString& nameA, const QString& addressA,
    const NetNamespace& b, const QString& nameB, const QString& addressB)
{
    // Made inside a and moved straight to b: the interface names never appear in the host.
    a.ip(
        {QStringLiteral("link"), QStringLiteral("add"), nameA, QStringLiteral("type"), QStringLiteral("veth"),
            QStringLiteral("peer"), QStringLiteral("name"), nameB, QStringLiteral("netns"), b.name()});
    a.ip({QStringLiteral("addr"), QStringLiteral("add"), addressA, QStringLiteral("dev"), nameA});
    b.ip({QStringLiteral("addr"), QStringLiteral("add"), addressB, QStringLiteral("dev"), nameB});
    a.ip({QStringLiteral("link"), QStringLiteral("set"), nameA, QStringLiteral("up")});
    b.ip({QStringLiteral("link"), QStringLiteral("set"), nameB, QStringLiteral("up")});
}
