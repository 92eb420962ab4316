#pragma once

#include <QtGlobal>

// Whether a process is alive and not a zombie, from /proc.
bool ProcessLives(qint64 pid);
