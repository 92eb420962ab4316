#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>

class IniStore;

// The section "Web" of the settings file: the server's read-only web view (metrics, status page,
// device list as JSON). Off until Listen names an address and a port.
namespace WebSettings
{

inline const QString Section = QStringLiteral("Web");
// HOST:PORT the endpoint listens on: an IPv4 address, an IPv6 address in brackets, or localhost.
inline const QString ListenKey = QStringLiteral("Listen");
// The bearer token every request must carry; required unless the address is a loopback one.
inline const QString TokenKey = QStringLiteral("Token");
// Every key above: the man pages name each one, and a test holds them to it.
inline const QStringList Keys {ListenKey, TokenKey};

// A shorter token is guessed too easily to guard anything.
constexpr int ShortestToken = 16;

struct Web {
    QHostAddress address;
    quint16 port = 0;
    // Empty: no token is asked for (only on a loopback address).
    QString token;
    // One sentence for each value that keeps the endpoint off: the key, the file and why.
    QStringList problems;
    bool enabled() const { return port != 0; }
    // "127.0.0.1:9100", "[::1]:9100": the address as a URL writes it.
    QString authority() const;
};

// The endpoint the file asks for. Off without Listen; off too, and told in problems, when Listen
// is no HOST:PORT, when the token is shorter than ShortestToken, and when a non-loopback address
// has no token.
Web readWeb(const IniStore& ini);

} // namespace WebSettings
