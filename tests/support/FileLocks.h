#pragma once

#include <QStringList>

// The POSIX record locks this process holds on these files, as the kernel lists them in
// /proc/locks (by device and inode, so a file deleted or replaced meanwhile counts no more).
int posixLocksHeld(const QStringList& files);

// The files of an open SQLite inventory in WAL mode: the database, its -wal and its -shm.
QStringList sQLiteFiles(const QString& database);
