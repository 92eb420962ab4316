#pragma once

#include <QString>

// A cgroup (version 2) of one run, made below the cgroup of this process where the system lets
// it make one (root, or a delegated subtree such as a service with Delegate=yes). A process that
// joins it cannot leave it, nor can anything it starts, whatever session or group it makes: the
// run ends by killing the whole cgroup.
class CommandCgroup
{
public:
    CommandCgroup() = default;
    // Kills what is left and removes the cgroup.
    ~CommandCgroup();
    CommandCgroup(const CommandCgroup&) = delete;
    CommandCgroup& operator=(const CommandCgroup&) = delete;

    // Why no cgroup can be made for a run here; "" when one can.
    static QString unavailable();

    // Makes the cgroup; false when it cannot (the run then goes without).
    bool make();
    bool made() const { return !FPath.isEmpty(); }
    // Open for writing "0" from the child before it executes the command, which moves it in.
    int joinDescriptor() const { return FJoin; }
    QString path() const { return FPath; }
    // Kills every process in it at once.
    void killAll() const;
    // Kills what is left, waits a moment for it to be gone, and removes the cgroup.
    void remove();

private:
    QString FPath;
    int FJoin = -1;
};
