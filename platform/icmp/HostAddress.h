#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <array>

// What the text of a device's address means, decided in one place for everything that stores,
// sorts, compares or pings it: an IPv4 address (four decimal parts, nothing else), an IPv6
// address, a host name to look up, or refused. A text that a name lookup would read as a number
// in another form (010.0.0.1 as octal, 0x0a.0.0.1, 167772161, 10.1) is refused, so that a device
// is never pinged at an address other than the one the operator sees.
class HostAddress
{
public:
    enum class Kind { IPv4, IPv6, HostName, Refused };

    // Reads text with its white space around (Unicode white space and zero-width spaces
    // included) left out.
    static HostAddress parse(const QString& text);
    // text without the white space around it that Parse leaves out.
    static QString trimmed(const QString& text);

    Kind kind() const { return FKind; }
    bool refused() const { return FKind == Kind::Refused; }
    // The form to store and show: an IPv6 address in its short lower-case form (with its zone
    // after "%" as given), anything else as given, trimmed.
    const QString& text() const { return FText; }
    // Two texts name the same device when their keys are equal: host names in any case.
    QString key() const { return FText.toLower(); }
    // The IPv4 address as a number (10.0.0.1 gives 167772161); 0 for anything else.
    quint32 ipv4() const { return FIPv4; }
    // The 16 bytes of an IPv6 address; zeros for anything else.
    const std::array<uchar, 16>& ipv6() const { return FIPv6; }
    // The zone of a link-local IPv6 address: an interface name or index; "" for anything else.
    const QString& zone() const { return FZone; }
    // Why the text is refused, as a clause to follow the text; "" when it is not.
    const QString& problem() const { return FProblem; }
    // Compared byte by byte, keys give the list's order by address: IPv4 addresses by number,
    // then IPv6 addresses by number (a zone after its address), then everything else, all equal.
    QByteArray sortKey() const;

private:
    HostAddress(Kind kind, const QString& text, const QString& problem = {}, quint32 ipv4 = 0);
    static HostAddress parseIPv6(const QString& text);

    Kind FKind;
    QString FText;
    QString FProblem;
    quint32 FIPv4;
    std::array<uchar, 16> FIPv6 {};
    QString FZone;
};
