#include "tests/support/SilentNameServer.h"

#include <QFile>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <sched.h>
#include <stdexcept>
#include <sys/mount.h>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace
{

[[noreturn]] void Fail(const char* what)
{
    throw std::runtime_error(std::string(what) + ": " + std::generic_category().message(errno));
}

} // namespace

SilentNameServer::SilentNameServer()
{
    FSocket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(53);
    inet_pton(AF_INET, "127.0.0.53", &address.sin_addr);
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        Fail("cannot open the silent name server's socket");

    const QString conf = FFolder.filePath(QStringLiteral("resolv.conf"));
    QFile file(conf);
    // The resolver's own time-out is long, so that only the caller's bound can end a lookup soon.
    if (!file.open(QIODevice::WriteOnly)
        || file.write("nameserver 127.0.0.53\noptions timeout:10 attempts:2\n") < 0 || !file.flush())
        throw std::runtime_error("cannot write the silent resolv.conf");
    file.close();
    if (::unshare(CLONE_NEWNS) != 0)
        Fail("cannot make a mount namespace for the silent resolv.conf");
    if (::mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        Fail("cannot make the mounts private");
    if (::mount(QFile::encodeName(conf).constData(), "/etc/resolv.conf", nullptr, MS_BIND, nullptr) != 0)
        Fail("cannot bind the silent resolv.conf over /etc/resolv.conf");
}

SilentNameServer::~SilentNameServer()
{
    if (FSocket >= 0)
        ::close(FSocket);
}
