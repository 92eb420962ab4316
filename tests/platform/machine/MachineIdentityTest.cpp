/*
 * Checks that MachineIdentity() gives eight upper-case hex digits, equals the file-system identity
 * of the program's folder whenever that identity is non-empty, and returns the same value on a
 * second call.
 */
#include <QCoreApplication>
#include <QRegularExpression>

#include "platform/machine/MachineIdentity.h"
#include "platform/machine/SystemIdentity.h"

#include <gtest/gtest.h>

namespace
{

TEST(MachineIdentityTest, IsTheFileSystemOfTheProgramFolderAsEightHexDigits)
{
    const QString identity = MachineIdentity();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(identity).hasMatch())
        << qPrintable(identity);
    const QString fileSystem = fileSystemIdentity(QCoreApplication::applicationDirPath());
    if (!fileSystem.isEmpty()) {
        EXPECT_EQ(identity, fileSystem);
    }
    EXPECT_EQ(MachineIdentity(), identity) << "must not change within a run";
}

} // namespace
