#pragma once

#include <QString>

// Which address a host name is pinged at when it has both kinds: the first one the system's address
// selection gives (as getaddrinfo orders them), or only IPv4 or only IPv6 addresses.
enum class AddressFamily { Any, IPv4, IPv6 };

// The settings file's spelling: "any", "ipv4", "ipv6" (any case); false when text is none of them.
bool parseAddressFamily(const QString& text, AddressFamily& family);
QString addressFamilyName(AddressFamily family);
