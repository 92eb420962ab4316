/*
 * Builds one command list (optional namespace exec, then the prefix, then the program) and hands
 * it to the runner under the given environment.
 */
#include "tests/support/ServerStart.h"

#include "tests/support/ProcessRunner.h"

bool StartServer(ProcessRunner& runner, const QString& program, const QProcessEnvironment& environment,
    const QString& namespaceName, const QStringList& prefix, int timeoutMs)
{
    runner.setEnvironment(environment);
    QStringList command;
    if (!namespaceName.isEmpty())
        command << QStringLiteral("ip") << QStringLiteral("netns") << QStringLiteral("exec") << namespaceName;
    command << prefix << program;
    // The first word becomes the program and the rest its arguments; with no namespace and no
    // prefix, that first word is program itself.
    const QString first = command.takeFirst();
    return runner.start(first, command, timeoutMs);
}
