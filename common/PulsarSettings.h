#pragma once

#include <QString>

class IniStore;

// The section "Pulsar" of the settings file: how fast the server pings. Without it, or with
// Parallel at 0 or 1, the server sends one echo request at a time.
namespace PulsarSettings
{

inline const QString Section = QStringLiteral("Pulsar");
// Echo requests in flight at most.
inline const QString ParallelKey = QStringLiteral("Parallel");
// Echo requests sent per second at most, when more than one may be in flight.
inline const QString RateKey = QStringLiteral("Rate");

constexpr int DefaultRate = 5000;
// Requests in flight are told apart by a 16-bit sequence number.
constexpr int MostParallel = 65535;
constexpr int MostRate = 1000000;

struct Pace {
    int parallel = 1;
    int rate = DefaultRate;
    bool isParallel() const { return parallel > 1; }
};

// The pace the file asks for; missing, unreadable or out-of-range values give the one-at-a-time
// pace, the default rate or the nearest limit.
Pace ReadPace(const IniStore& ini);

} // namespace PulsarSettings
