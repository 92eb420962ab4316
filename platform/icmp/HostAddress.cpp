#include "platform/icmp/HostAddress.h"

#include <QList>
#include <QStringView>

#include <algorithm>
#include <arpa/inet.h>

namespace
{

bool isBlank(QChar c)
{
    // Zero-width spaces and the byte-order mark come along with text copied from documents.
    return c.isSpace() || c == QChar(0x200B) || c == QChar(0xFEFF);
}

// An interface name as the kernel allows it (at most 15 bytes), kept to the characters that are
// safe everywhere an address goes; an interface index is all digits.
bool isZone(const QString& zone)
{
    if (zone.isEmpty() || zone.size() > 15)
        return false;
    for (const QChar c : zone)
        if (!(c.isLetterOrNumber() && c.unicode() < 128) && c != u'.' && c != u'-' && c != u'_')
            return false;
    return true;
}

enum class Part { Decimal, LeadingZero, Hexadecimal, Other };

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

// How a name lookup's number reader sees one part between dots.
Part partKind(QStringView part)
{
    if (part.size() >= 2 && part[0] == QLatin1Char('0')
        && (part[1] == QLatin1Char('x') || part[1] == QLatin1Char('X'))) {
        for (const QChar c : part.mid(2))
            if (!isAsciiDigit(c) && !(c.toLower() >= QLatin1Char('a') && c.toLower() <= QLatin1Char('f')))
                return Part::Other;
        return Part::Hexadecimal;
    }
    if (part.isEmpty())
        return Part::Other;
    for (const QChar c : part)
        if (!isAsciiDigit(c))
            return Part::Other;
    return part.size() > 1 && part[0] == QLatin1Char('0') ? Part::LeadingZero : Part::Decimal;
}

// The parts of a text that looks like a number to a name lookup (digits, hexadecimal, dots); an
// empty list when it does not. One dot at the end is allowed, as in a fully qualified name.
QList<QStringView> numberParts(QStringView text)
{
    if (text.endsWith(QLatin1Char('.')))
        text.chop(1);
    QList<QStringView> parts;
    for (const QStringView part : text.split(QLatin1Char('.'))) {
        if (partKind(part) == Part::Other)
            return {};
        parts.append(part);
    }
    return parts;
}

// Why a text that looks like a number is not an IPv4 address as written; "" when it is one.
QString numberProblem(QStringView text, const QList<QStringView>& parts, quint32& value)
{
    for (const QStringView part : parts)
        if (partKind(part) == Part::Hexadecimal)
            return QStringLiteral("a part in hexadecimal (0x) would be read as a number by a name lookup; "
                                  "write the address as four decimal numbers from 0 to 255, as 10.0.0.1");
    for (const QStringView part : parts)
        if (partKind(part) == Part::LeadingZero)
            return QStringLiteral("a part with a leading zero would be read as an octal number by a name "
                                  "lookup (010 is 8); write each part in decimal without leading zeros");
    if (parts.size() != 4 || text.endsWith(QLatin1Char('.')))
        return QStringLiteral("a name lookup would read it as an address of other parts (10.1 as 10.0.0.1); "
                              "write the four decimal parts, as 10.0.0.1");
    value = 0;
    for (const QStringView part : parts) {
        const uint number = part.size() > 3 ? 256 : part.toUInt();
        if (number > 255)
            return QStringLiteral("each of the four parts is a number from 0 to 255");
        value = value * 256 + number;
    }
    return {};
}

} // namespace

HostAddress::HostAddress(Kind kind, const QString& text, const QString& problem, quint32 ipv4)
    : FKind(kind)
    , FText(text)
    , FProblem(problem)
    , FIPv4(ipv4)
{
}

QString HostAddress::trimmed(const QString& text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && isBlank(text[begin]))
        ++begin;
    while (end > begin && isBlank(text[end - 1]))
        --end;
    return text.mid(begin, end - begin);
}

HostAddress HostAddress::parseIPv6(const QString& text)
{
    const qsizetype percent = text.indexOf(QLatin1Char('%'));
    const QString zone = percent < 0 ? QString() : text.mid(percent + 1);
    in6_addr address {};
    if (inet_pton(AF_INET6, text.first(percent < 0 ? text.size() : percent).toUtf8().constData(), &address)
        != 1)
        return {Kind::Refused, text,
            QStringLiteral("it holds a colon but is no IPv6 address; a host name holds no colon")};
    if (IN6_IS_ADDR_V4MAPPED(&address)) {
        const QString ipv4 = QStringLiteral("%1.%2.%3.%4")
                                 .arg(address.s6_addr[12])
                                 .arg(address.s6_addr[13])
                                 .arg(address.s6_addr[14])
                                 .arg(address.s6_addr[15]);
        return {Kind::Refused, text,
            QStringLiteral("it is the IPv4 address %1 written as IPv6; write it as %1").arg(ipv4)};
    }
    char shortForm[INET6_ADDRSTRLEN] = {};
    inet_ntop(AF_INET6, &address, shortForm, sizeof shortForm);
    // A link-local address exists once on every link: without the interface it is no one device.
    const bool linkLocal = IN6_IS_ADDR_LINKLOCAL(&address) || IN6_IS_ADDR_MC_LINKLOCAL(&address);
    if (linkLocal && percent < 0)
        return {Kind::Refused, text,
            QStringLiteral(
                "a link-local address needs the interface it is reached through after %, as %1%eth0")
                .arg(QString::fromLatin1(shortForm))};
    if (!linkLocal && percent >= 0)
        return {Kind::Refused, text,
            QStringLiteral("only a link-local address (fe80::/10) takes an interface after %; write %1")
                .arg(QString::fromLatin1(shortForm))};
    if (percent >= 0 && !isZone(zone))
        return {Kind::Refused, text,
            QStringLiteral(
                "\"%1\" is no interface name (letters, digits, \".\", \"-\" and \"_\", at most 15)")
                .arg(zone)};
    HostAddress result(Kind::IPv6, QString::fromLatin1(shortForm) + (percent < 0 ? QString() : u'%' + zone));
    std::copy(std::begin(address.s6_addr), std::end(address.s6_addr), result.FIPv6.begin());
    result.FZone = zone;
    return result;
}

QByteArray HostAddress::sortKey() const
{
    QByteArray key;
    switch (FKind) {
    case Kind::IPv4:
        key.append('\0');
        for (int shift = 24; shift >= 0; shift -= 8)
            key.append(static_cast<char>((FIPv4 >> shift) & 0xff));
        break;
    case Kind::IPv6:
        key.append('\1');
        key.append(reinterpret_cast<const char*>(FIPv6.data()), static_cast<qsizetype>(FIPv6.size()));
        key.append(FZone.toUtf8());
        break;
    default:
        key.append('\2');
    }
    return key;
}

HostAddress HostAddress::parse(const QString& given)
{
    const QString text = trimmed(given);
    if (text.isEmpty())
        return {Kind::Refused, text, QStringLiteral("no address given")};

    if (text.contains(QLatin1Char(':')))
        return parseIPv6(text);

    // Some name lookups read a number up to the first blank and ignore the rest.
    QStringView head(text);
    for (qsizetype at = 0; at < text.size(); ++at)
        if (isBlank(text[at])) {
            head = head.first(at);
            break;
        }
    const QList<QStringView> parts = numberParts(head);
    if (parts.isEmpty())
        return {Kind::HostName, text};
    if (head.size() != text.size())
        return {Kind::Refused, text,
            QStringLiteral("it starts with a number that a name lookup would take for an address; "
                           "write the address alone")};
    quint32 value = 0;
    const QString problem = numberProblem(head, parts, value);
    if (!problem.isEmpty())
        return {Kind::Refused, text, problem};
    return {Kind::IPv4, text, {}, value};
}
