#pragma once

#include <QList>
#include <QtGlobal>

// Whether a process is alive and not a zombie, from /proc.
bool processLives(qint64 pid);

// The children of this process that have ended and were never reaped.
QList<qint64> zombieChildren();
