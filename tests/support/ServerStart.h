#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

class ProcessRunner;

// Starts a server program for a test, the one way tests do: with the environment given, inside a
// network namespace when one is named (`ip netns exec` keeps the process id), after a command
// prefix when one is given (a shell, setpriv). False when it did not start within timeoutMs.
bool StartServer(ProcessRunner& runner, const QString& program, const QProcessEnvironment& environment,
    const QString& namespaceName = {}, const QStringList& prefix = {}, int timeoutMs = 10000);
