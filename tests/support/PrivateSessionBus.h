#pragma once

#include "tests/support/ProcessRunner.h"

#include <QString>
#include <QTemporaryDir>

// A session bus of the test's own: a dbus-daemon that starts no services and lets every client
// own any name, made the session bus of this process through DBUS_SESSION_BUS_ADDRESS. Make it
// before anything touches the session bus (the address is read once per process); the daemon is
// stopped by its process id when the object goes.
class PrivateSessionBus
{
public:
    PrivateSessionBus();
    ~PrivateSessionBus();
    PrivateSessionBus(const PrivateSessionBus&) = delete;
    PrivateSessionBus& operator=(const PrivateSessionBus&) = delete;

    // Empty when the bus runs; otherwise why not, for GTEST_SKIP.
    QString unavailableReason() const { return FUnavailable; }

private:
    QTemporaryDir FFolder;
    ProcessRunner FDaemon;
    QByteArray FFormerAddress;
    QString FUnavailable;
};
