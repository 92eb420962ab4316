/*
 * Turns the [Web] section into a Web value. parseListen splits Listen into an address and a port,
 * then readWeb checks the token against that address. Address, port and token are filled only when
 * every check passes. Any failure leaves port at 0, so enabled() stays false, and adds one
 * sentence to problems. authority() writes the accepted address back out in URL form.
 */
#include "settings/WebSettings.h"

#include "settings/IniStore.h"

namespace WebSettings
{

namespace
{

// HOST:PORT as written; false when it is none. "localhost" is the loopback address, an IPv6
// address goes in brackets so that its colons stay apart from the port's.
bool parseListen(const QString& written, QHostAddress& address, quint16& port)
{
    // The last colon separates the port, so [::1]:9100 splits at index 5 into [::1] and 9100; no
    // colon, or a colon at the start, leaves no host.
    const qsizetype colon = written.lastIndexOf(u':');
    if (colon <= 0)
        return false;
    QString host = written.left(colon).trimmed();
    bool number = false;
    const uint value = written.mid(colon + 1).trimmed().toUInt(&number, 10);
    // Port 0 is refused along with non-digits and values above 65535, since a port of 0 is what
    // enabled() reads as off.
    if (!number || value == 0 || value > 65535)
        return false;
    if (host.startsWith(u'[') && host.endsWith(u']')) {
        host = host.mid(1, host.size() - 2);
        if (!host.contains(u':'))
            return false;
    } else if (host.contains(u':')) {
        return false;
    }
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        address = QHostAddress(QHostAddress::LocalHost);
    else if (!address.setAddress(host))
        return false;
    port = quint16(value);
    return true;
}

} // namespace

QString Web::authority() const
{
    const QString host = address.protocol() == QAbstractSocket::IPv6Protocol
        ? u'[' + address.toString() + u']'
        : address.toString();
    return host + u':' + QString::number(port);
}

Web readWeb(const IniStore& ini)
{
    Web web;
    const QString listen = ini.readString(Section, ListenKey, QString()).trimmed();
    if (listen.isEmpty())
        return web;
    const QString file = ini.fileName();
    const QString off = QStringLiteral("; the web view is off");
    QHostAddress address;
    quint16 port = 0;
    if (!parseListen(listen, address, port)) {
        web.problems << QStringLiteral("%1=%2 in section [%3] of the settings file %4 is no HOST:PORT "
                                       "(such as 127.0.0.1:9100 or [::1]:9100)")
                            .arg(ListenKey, listen, Section, file)
                + off;
        return web;
    }
    const QString token = ini.readString(Section, TokenKey, QString()).trimmed();
    // A short token is refused even on a loopback address; the message names the key but not the
    // token.
    if (!token.isEmpty() && token.size() < ShortestToken) {
        web.problems << QStringLiteral("%1 in section [%2] of the settings file %3 is shorter than %4 "
                                       "characters")
                            .arg(TokenKey, Section, file)
                            .arg(ShortestToken)
                + off;
        return web;
    }
    if (token.isEmpty() && !address.isLoopback()) {
        web.problems << QStringLiteral("%1=%2 in section [%3] of the settings file %4 is no loopback "
                                       "address and the section has no %5 of at least %6 characters")
                            .arg(ListenKey, listen, Section, file, TokenKey)
                            .arg(ShortestToken)
                + off;
        return web;
    }
    web.address = address;
    web.port = port;
    web.token = token;
    return web;
}

} // namespace WebSettings
