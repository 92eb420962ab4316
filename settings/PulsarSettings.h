#pragma once

#include "platform/icmp/AddressFamily.h"

#include <QString>
#include <QStringList>

class IniStore;

// The section "Pulsar" of the settings file: how fast the server pings, and which sites it serves.
// Without it, or with Parallel at 0 or 1, the server sends one echo request at a time, to the due
// devices of every site.
namespace PulsarSettings
{

inline const QString Section = QStringLiteral("Pulsar");
// Echo requests in flight at most.
inline const QString ParallelKey = QStringLiteral("Parallel");
// Echo requests sent per second at most, when more than one may be in flight.
inline const QString RateKey = QStringLiteral("Rate");
// The SiteName values whose devices this server pings, separated by commas; a name with a comma
// in it goes in double quotes.
inline const QString SitesKey = QStringLiteral("Sites");
// Which address a host name with both kinds is pinged at: any (the system's first), ipv4 or ipv6.
inline const QString AddressFamilyKey = QStringLiteral("AddressFamily");
// Every key above: the man pages name each one, and a test holds them to it.
inline const QStringList Keys {ParallelKey, RateKey, SitesKey, AddressFamilyKey};

constexpr int DefaultRate = 5000;
// Requests in flight are told apart by a 16-bit sequence number.
constexpr int MostParallel = 65535;
constexpr int MostRate = 1000000;

struct Pace {
    int parallel = 1;
    int rate = DefaultRate;
    // The address a host name gets, by the same settings.
    AddressFamily family = AddressFamily::Any;
    // One sentence for each value the file gives that cannot be used as written: the key, the
    // file and what is used instead.
    QStringList problems;
    bool isParallel() const { return parallel > 1; }
};

// The pace the file asks for. A missing value gives the one-at-a-time pace or the default rate;
// a value that is no whole number does too, and one out of range gives the nearest limit; both
// are told in problems. The address family is read with it.
Pace readPace(const IniStore& ini);
// The address family the file asks for (the server's and the client's single ping); any when
// missing, and when it is none of the three, which is told in problems.
AddressFamily readAddressFamily(const IniStore& ini, QStringList& problems);

// The value of key in section: fallback when missing, else the whole number written, kept between
// low and high; what cannot be used as written is told in problems. Every section the server
// reads takes its numbers this way.
int readBounded(const IniStore& ini, const QString& section, const QString& key, int fallback, int low,
    int high, QStringList& problems);
struct Sites {
    // Each name once, in the order written; empty: every site.
    QStringList names;
    // As for the pace: what in the value cannot be used as written, and what is used instead.
    QStringList problems;
};

// The sites the file names. A quote left open takes the rest of the value as one name; a value
// that names no site at all means every site, and is told.
Sites readSites(const IniStore& ini);

} // namespace PulsarSettings
