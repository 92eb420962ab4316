/*
 * Gives the IPv4 number HostAddress parses from the text.
 */
#include "inventory/IpAddress.h"

#include "platform/icmp/HostAddress.h"

quint32 IPAddressToValue(const QString& text)
{
    return HostAddress::parse(text).ipv4();
}
