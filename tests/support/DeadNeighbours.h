#pragma once

#include "tests/support/NetNamespace.h"

#include <QString>

// Dead hosts on a directly attached network: `here` holds <network>.0.1/16 on a veth whose far end,
// in `far`, is up without an address, with ARP on. A request to any other <network>.x.y waits in the
// kernel while its link address is asked for, and nobody answers: exactly what a local network
// with switched-off devices looks like. Callers skip first when NetNamespace::unavailableReason()
// is not empty.
struct DeadNeighbours {
    // network: the first two parts of the addresses, e.g. "10.205". probeMs: time between two
    // address requests (the kernel asks three times); 0 keeps the kernel's default of a second.
    explicit DeadNeighbours(const QString& network, int probeMs = 0);

    NetNamespace here;
    NetNamespace far;
};
