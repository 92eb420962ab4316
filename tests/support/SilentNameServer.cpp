#include "tests/support/SilentNameServer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <stdexcept>
#include <sys/socket.h>
#include <system_error>
#include <unistd.h>

namespace
{

[[noreturn]] void fail(const char* what)
{
    // errno is turned into text here, right after the failing call, before another call can change
    // it.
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
    // When socket() fails, bind is skipped by the short-circuit and errno still holds socket's
    // reason.
    if (FSocket < 0 || ::bind(FSocket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
        fail("cannot open the silent name server's socket");

    // The resolver's own time-out is long, so that only the caller's bound can end a lookup soon.
    FResolvConf = std::make_unique<PrivateEtcFile>(
        QStringLiteral("/etc/resolv.conf"), "nameserver 127.0.0.53\noptions timeout:10 attempts:2\n");
}

SilentNameServer::~SilentNameServer()
{
    if (FSocket >= 0)
        ::close(FSocket);
}
