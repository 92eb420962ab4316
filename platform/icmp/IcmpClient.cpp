#include "platform/icmp/IcmpClient.h"

#include "platform/icmp/HostAddress.h"

#include <QRandomGenerator>

#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <sys/socket.h>
#include <system_error>

IcmpClient::IcmpClient()
    : FNextToken(QRandomGenerator::system()->generate64())
{
}

IcmpClient::~IcmpClient() = default;

void IcmpClient::Ping(const QByteArray& data, quint16 sequence)
{
    const QString host = HostAddress::Trimmed(Host);
    IcmpPacket::Request request;
    request.target = ResolveHost(host);
    // Each request starts its payload with a token of its own, so that a late answer to an
    // earlier request (the server always uses sequence 1) or another program's ping with the same
    // identifier and sequence is never taken for the current one.
    if (!FSocket)
        FSocket = IcmpSocket::Open();

    const quint64 token = FNextToken++;
    request.payload = IcmpPacket::Token(token) + data;
    // On a raw socket the identifier is ours to choose: a new one per request keeps even
    // answers that quote only the ICMP header apart from those to earlier requests.
    request.identifier = quint16(token ^ (token >> 16) ^ (token >> 32) ^ (token >> 48));
    request.sequence = sequence;

    const IcmpReply reply = FSocket->Exchange(request, host, ReceiveTimeout);
    if (OnReply)
        OnReply(reply);
}

IcmpSocketKind IcmpClient::socketKind() const
{
    return FSocket ? FSocket->kind() : IcmpSocketKind::None;
}

quint32 IcmpClient::ResolveHost(const QString& host)
{
    const HostAddress address = HostAddress::Parse(host);
    switch (address.kind()) {
    case HostAddress::Kind::IPv4:
        return htonl(address.ipv4());
    case HostAddress::Kind::IPv6:
        // Never handed to the lookup, which might map it to some IPv4 address.
        throw IcmpError(QStringLiteral("Cannot resolve host name \"%1\": it is an IPv6 address, which is "
                                       "not pinged yet; give the device its IPv4 address or a host name "
                                       "that has one")
                            .arg(address.text())
                            .toStdString());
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
    addrinfo hints {};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_RAW;
    addrinfo* found = nullptr;
    const int error = getaddrinfo(name.constData(), nullptr, &hints, &found);
    if (error != 0 || !found) {
        const QString reason = error == EAI_SYSTEM
            ? QString::fromStdString(std::generic_category().message(errno))
            : QString::fromLocal8Bit(gai_strerror(error));
        throw IcmpError(
            QStringLiteral("Cannot resolve host name \"%1\": %2").arg(address.text(), reason).toStdString());
    }
    const quint32 result = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr.s_addr;
    freeaddrinfo(found);
    return result;
}

std::optional<quint32> IcmpClient::DottedAddress(const QString& host)
{
    const HostAddress address = HostAddress::Parse(host);
    if (address.kind() != HostAddress::Kind::IPv4)
        return std::nullopt;
    return htonl(address.ipv4());
}
