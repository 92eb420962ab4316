#pragma once

#include "tests/support/PrivateEtcFile.h"

#include <memory>

// A name server that never answers, for the calling thread and the threads it starts: a UDP
// socket on 127.0.0.53 port 53 of the thread's network namespace that reads nothing, and an
// /etc/resolv.conf that points at it, bind-mounted in a mount namespace of the thread's own (so
// the host's file is never touched). Call it from a thread that has entered a namespace of the
// test's own (NetNamespace::run); throws std::runtime_error when it cannot be set up.
class SilentNameServer
{
public:
    SilentNameServer();
    ~SilentNameServer();
    SilentNameServer(const SilentNameServer&) = delete;
    SilentNameServer& operator=(const SilentNameServer&) = delete;

private:
    int FSocket = -1;
    std::unique_ptr<PrivateEtcFile> FResolvConf;
};
