#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Runs a program to its end within a time limit; one that overruns is killed by its process id.
namespace BoundedRun
{

struct Result {
    // Empty when the program ran to its end (whatever its exit code).
    QString problem;
    int exitCode = -1;
    qint64 ms = -1;
    QByteArray standardOutput;
    QByteArray standardError;
};

Result run(const QString& program, const QStringList& arguments, int limitMs);

} // namespace BoundedRun
