#pragma once

#include <QString>
#include <QtGlobal>

// The unsigned 32-bit number of an IPv4 address as HostAddress reads it ("10.0.0.1" gives
// 167772161), or 0 when the text is no IPv4 address: a host name, an IPv6 address or a refused
// text. Callers take 0 as "no address", "0.0.0.0" included.
quint32 IPAddressToValue(const QString& text);
