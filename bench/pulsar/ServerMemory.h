#pragma once

#include <QtGlobal>

class QProcess;

// The real pulsar program on an inventory of N answering devices: its peak resident memory once
// its first pass is over.
namespace ServerMemory
{

struct Result {
    qint64 peakKiB = -1;
    qint64 residentKiB = -1;
    int answered = 0;
};

// Prints one line; parallel is the [Pulsar] Parallel of its settings file.
Result measure(int count, int parallel);

// A figure in KiB of /proc/PID/status ("VmHWM:", "VmRSS:"); -1 when it cannot be read.
qint64 statusKiB(qint64 pid, const char* field);
// Starts the peak (VmHWM) of a process again from its present size.
bool resetPeak(qint64 pid);
// Asks the server on the control socket of this process's XDG_RUNTIME_DIR to close; kills it
// when it has not ended after 10 s.
void stop(QProcess& server);

} // namespace ServerMemory
