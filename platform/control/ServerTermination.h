#pragma once

#include <QString>
#include <QtGlobal>

// Ends a ping server that lives but does not answer (stopped by a signal, stuck in a call), so
// that a new one can take its place: the one process that holds the instance lock, only while it
// still holds it, is a program named "pulsar" and belongs to this user. It is asked to terminate
// first and killed when it has not ended after a grace time.
class ServerTermination final
{
public:
    static constexpr int GraceMs = 3000;
    static constexpr int KillWaitMs = 2000;

    struct Result {
        bool ended = false;
        QString error; // why it was not ended
    };

    ServerTermination() = delete;

    // pid: the server's process id as read from the lock (ControlChannel::serverProcess).
    // Waits at most graceMs + KillWaitMs.
    static Result end(qint64 pid, int graceMs = GraceMs);
};
