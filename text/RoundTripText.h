#pragma once

#include <QString>

// A round-trip time in milliseconds as operators read it, wherever it is shown: as many decimals
// as make a difference (23.4 ms, 250 ms), and three significant digits under a millisecond
// ("0.042 ms" on a LAN, where two decimals would show "0.04 ms" or even "0.00 ms").
QString roundTripText(double ms);
