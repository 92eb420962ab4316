#include "platform/icmp/IcmpClient.h"

#include "platform/icmp/HostAddress.h"

#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <net/if.h>
#include <netdb.h>
#include <sys/socket.h>
#include <system_error>

IcmpClient::IcmpClient()
    : FNextToken(QRandomGenerator::system()->generate64())
{
}

IcmpClient::~IcmpClient() = default;

void IcmpClient::ping(const QByteArray& data, quint16 sequence)
{
    const QString host = HostAddress::trimmed(Host);
    IcmpPacket::Request request;
    request.target = resolveHost(host, Family);
    // Each request starts its payload with a token of its own, so that a late answer to an
    // earlier request (the server always uses sequence 1) or another program's ping with the same
    // identifier and sequence is never taken for the current one.
    std::unique_ptr<IcmpSocket>& socket = FSockets[request.target.isIPv6() ? 1 : 0];
    if (!socket)
        socket = IcmpSocket::Open(request.target.family());
    FLastSocket = socket.get();

    const quint64 token = FNextToken++;
    request.payload = IcmpPacket::token(token) + data;
    // On a raw socket the identifier is ours to choose: a new one per request keeps even
    // answers that quote only the ICMP header apart from those to earlier requests.
    request.identifier = quint16(token ^ (token >> 16) ^ (token >> 32) ^ (token >> 48));
    request.sequence = sequence;

    const IcmpReply reply = socket->exchange(request, host, ReceiveTimeout);
    if (OnReply)
        OnReply(reply);
}

IcmpSocketKind IcmpClient::socketKind() const
{
    return FLastSocket ? FLastSocket->kind() : IcmpSocketKind::None;
}

namespace
{

int systemFamily(AddressFamily family)
{
    switch (family) {
    case AddressFamily::IPv4:
        return AF_INET;
    case AddressFamily::IPv6:
        return AF_INET6;
    case AddressFamily::Any:
        break;
    }
    return AF_UNSPEC;
}

QString lookupError(int error)
{
    return error == EAI_SYSTEM ? QString::fromStdString(std::generic_category().message(errno))
                               : QString::fromLocal8Bit(gai_strerror(error));
}

// The addresses of name in the system's order of preference; the error code of the lookup.
int lookUp(const QByteArray& name, int family, addrinfo** found)
{
    addrinfo hints {};
    hints.ai_family = family;
    hints.ai_socktype = SOCK_RAW;
    return getaddrinfo(name.constData(), nullptr, &hints, found);
}

// Why a name that has no address of the family asked for fails: when it has one of the other
// family, that is what the operator needs to know, not the lookup's "no address".
QString missingFamilyText(const QByteArray& name, AddressFamily family, int error)
{
    // A name found in the hosts file for the other family only goes on to the name server, which
    // may not be reachable: that is EAI_AGAIN, not "no such name".
    if (family == AddressFamily::Any
        || (error != EAI_NONAME && error != EAI_NODATA && error != EAI_ADDRFAMILY && error != EAI_AGAIN))
        return lookupError(error);
    addrinfo* other = nullptr;
    if (lookUp(name, family == AddressFamily::IPv4 ? AF_INET6 : AF_INET, &other) != 0 || !other)
        return lookupError(error);
    freeaddrinfo(other);
    return family == AddressFamily::IPv4
        ? QStringLiteral(
            "it has only IPv6 addresses, and AddressFamily=ipv4 in section [Pulsar] asks for IPv4")
        : QStringLiteral(
            "it has only IPv4 addresses, and AddressFamily=ipv6 in section [Pulsar] asks for IPv6");
}

PeerAddress linkAddress(const HostAddress& address)
{
    if (address.zone().isEmpty())
        return PeerAddress::fromIPv6(address.ipv6().data());
    bool number = false;
    quint32 index = address.zone().toUInt(&number);
    if (!number)
        index = if_nametoindex(address.zone().toLocal8Bit().constData());
    if (index == 0)
        throw IcmpError(QStringLiteral("Cannot ping \"%1\": this machine has no network interface \"%2\"")
                            .arg(address.text(), address.zone())
                            .toStdString());
    return PeerAddress::fromIPv6(address.ipv6().data(), index);
}

} // namespace

PeerAddress IcmpClient::resolveHost(const QString& host, AddressFamily family)
{
    const HostAddress address = HostAddress::parse(host);
    switch (address.kind()) {
    case HostAddress::Kind::IPv4:
        return PeerAddress::fromIPv4(htonl(address.ipv4()));
    case HostAddress::Kind::IPv6:
        // Never handed to the lookup, which might map it to some IPv4 address.
        return linkAddress(address);
    case HostAddress::Kind::Refused:
        if (address.text().isEmpty())
            throw IcmpError("Cannot resolve host name \"\": no host name given");
        throw IcmpError(
            QStringLiteral("Cannot ping \"%1\": %2").arg(address.text(), address.problem()).toStdString());
    case HostAddress::Kind::HostName:
        break;
    }
    // Only a text that no name lookup takes for a number gets here.
    const QByteArray name = address.text().toUtf8();
    addrinfo* found = nullptr;
    const int error = lookUp(name, systemFamily(family), &found);
    if (error != 0 || !found)
        throw IcmpError(
            QStringLiteral("Cannot resolve host name \"%1\": %2")
                .arg(address.text(), missingFamilyText(name, family, error == 0 ? EAI_NONAME : error))
                .toStdString());
    // The first address is the one the system's address selection prefers.
    PeerAddress result = PeerAddress::fromSockaddr(found->ai_addr);
    freeaddrinfo(found);
    return result;
}

std::optional<quint32> IcmpClient::dottedAddress(const QString& host)
{
    const HostAddress address = HostAddress::parse(host);
    if (address.kind() != HostAddress::Kind::IPv4)
        return std::nullopt;
    return htonl(address.ipv4());
}
