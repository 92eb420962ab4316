#pragma once

#include "tests/support/NetNamespace.h"

#include <QString>
#include <QStringList>

// The network namespace the benchmark pings silent devices in, with loopback up and a veth pair
// v0/v1 inside it, v0 holding 10.200.0.1/16, v1 up without an address. With ARP off an echo
// request to any other 10.200.x.y leaves v0 addressed to v0's own hardware address and v1 drops
// it as meant for another host. With ARP on (what dead hosts on a local network look like) each
// request first waits in the kernel, charged to the sender's socket, while v0 asks for the
// address about three seconds long and nobody answers. Either way a device that never answers,
// and nothing leaves the namespace. (A dummy interface would do the same with one end, but its
// kernel module is not always there; veth is what the tests' namespaces use too.) Deleted when
// the object goes.
class BenchNamespace
{
public:
    // Empty when the namespace can be made here; otherwise why not.
    static QString unavailableReason();
    enum class Arp { Off, On };
    // Throws std::runtime_error when it cannot be made (what is made so far is deleted).
    explicit BenchNamespace(Arp arp);

    QString name() const { return FSpace.name(); }
    // The command that runs a program inside: ip netns exec NAME.
    QStringList execPrefix() const { return FSpace.execPrefix(); }
    // Runs work on a thread that has entered the namespace; its exceptions reach the caller.
    void run(std::function<void()> work) const { FSpace.run(std::move(work)); }

private:
    NetNamespace FSpace;
};
