/*
 * Converts AddressFamily values to and from their settings spellings; parsing reuses
 * addressFamilyName, so both directions share one spelling.
 */
#include "platform/icmp/AddressFamily.h"

bool parseAddressFamily(const QString& text, AddressFamily& family)
{
    for (const AddressFamily each : {AddressFamily::Any, AddressFamily::IPv4, AddressFamily::IPv6}) {
        // Text is trimmed and compared ignoring case, so " IPv6 " gives IPv6; family is left
        // untouched on failure.
        if (text.trimmed().compare(addressFamilyName(each), Qt::CaseInsensitive) == 0) {
            family = each;
            return true;
        }
    }
    return false;
}

QString addressFamilyName(AddressFamily family)
{
    switch (family) {
    case AddressFamily::IPv4:
        return QStringLiteral("ipv4");
    case AddressFamily::IPv6:
        return QStringLiteral("ipv6");
    case AddressFamily::Any:
        break;
    }
    return QStringLiteral("any");
}
