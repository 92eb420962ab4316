#include "bench/pulsar/BenchNamespace.h"

#include "bench/pulsar/BoundedRun.h"

#include <QCoreApplication>
#include <QFile>
#include <QStandardPaths>

#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace
{

constexpr int IpLimitMs = 10000;

QString ipProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("ip"),
        {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"), QStringLiteral("/usr/bin"),
            QStringLiteral("/bin")});
}

// Runs ip; an error text, empty on success.
QString runIp(const QStringList& arguments)
{
    const BoundedRun::Result result = BoundedRun::run(ipProgram(), arguments, IpLimitMs);
    if (!result.problem.isEmpty())
        return result.problem;
    if (result.exitCode != 0)
        return QStringLiteral("ip %1: %2")
            .arg(arguments.join(u' '), QString::fromLocal8Bit(result.standardError).trimmed());
    return {};
}

} // namespace

QString BenchNamespace::unavailableReason()
{
    if (geteuid() != 0)
        return QStringLiteral("creating a network namespace needs root");
    if (ipProgram().isEmpty())
        return QStringLiteral("the ip program (iproute2) is not installed");
    return {};
}

BenchNamespace::BenchNamespace()
    : FName(QStringLiteral("vigilo-bench-%1").arg(QCoreApplication::applicationPid()))
{
    const QString error = runIp({QStringLiteral("netns"), QStringLiteral("add"), FName});
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
    try {
        ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("lo"), QStringLiteral("up")});
        ip({QStringLiteral("link"), QStringLiteral("add"), QStringLiteral("v0"), QStringLiteral("type"),
            QStringLiteral("veth"), QStringLiteral("peer"), QStringLiteral("name"), QStringLiteral("v1")});
        ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("v0"), QStringLiteral("arp"),
            QStringLiteral("off")});
        ip({QStringLiteral("addr"), QStringLiteral("add"), QStringLiteral("10.200.0.1/16"),
            QStringLiteral("dev"), QStringLiteral("v0")});
        ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("v0"), QStringLiteral("up")});
        ip({QStringLiteral("link"), QStringLiteral("set"), QStringLiteral("v1"), QStringLiteral("up")});
    } catch (...) {
        runIp({QStringLiteral("netns"), QStringLiteral("delete"), FName});
        throw;
    }
}

BenchNamespace::~BenchNamespace()
{
    // Its interfaces go with it.
    runIp({QStringLiteral("netns"), QStringLiteral("delete"), FName});
}

QStringList BenchNamespace::execPrefix() const
{
    return {ipProgram(), QStringLiteral("netns"), QStringLiteral("exec"), FName};
}

void BenchNamespace::ip(const QStringList& arguments) const
{
    const QString error = runIp(QStringList {QStringLiteral("-n"), FName} + arguments);
    if (!error.isEmpty())
        throw std::runtime_error(error.toStdString());
}

bool BenchNamespace::isCurrent(const QString& name)
{
    struct stat named {
    };
    struct stat own {
    };
    const QByteArray path = QFile::encodeName(QStringLiteral("/run/netns/") + name);
    return ::stat(path.constData(), &named) == 0 && ::stat("/proc/self/ns/net", &own) == 0
        && named.st_dev == own.st_dev && named.st_ino == own.st_ino;
}
