#pragma once

#include <QString>
#include <QStringList>

#include <sys/types.h>

// Keeps everything a command starts inside its run where no cgroup can. The run starts this
// program's own image again in supervisor mode (caught before main() by the code that links this
// unit); the supervisor becomes the subreaper of whatever the command leaves behind (a background
// child, a child that called setsid, their children) and starts the command as its child. When the
// command ends, or when the starting process asks with SIGTERM or dies, the supervisor kills every
// process that is left and then ends the way the command ended.
namespace CommandSupervisor
{

// What to start instead of program and its arguments to run it under a supervisor; starter is
// the process whose SIGTERM ends the run early.
QString program();
QStringList arguments(pid_t starter, const QString& program, const QStringList& arguments);

} // namespace CommandSupervisor
