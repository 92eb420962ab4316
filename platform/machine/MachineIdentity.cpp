/*
 * Takes the first non-empty identity of three sources, in turn.
 */
#include "platform/machine/MachineIdentity.h"

#include <QCoreApplication>

#include "platform/machine/SystemIdentity.h"

QString MachineIdentity()
{
    // Without an application object the empty path makes the file system step give nothing.
    const QString programFolder
        = QCoreApplication::instance() ? QCoreApplication::applicationDirPath() : QString();
    QString identity = fileSystemIdentity(programFolder);
    if (identity.isEmpty())
        identity = machineIdFileIdentity();
    if (identity.isEmpty())
        identity = QStringLiteral("00000000");
    return identity;
}
