/*
 * Checks the identity helpers. fileSystemIdentity is compared with the file-system id that the
 * stat tool prints for the root, and must be empty for an empty or missing path.
 * machineIdFileIdentity is fed machine-id files written into a temporary folder.
 */
#include "platform/machine/SystemIdentity.h"

#include "tests/support/ProcessRunner.h"
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

TEST(SystemIdentityTest, FileSystemIdentityFoldsTheIdThatStatShows)
{
    const QString stat = QStandardPaths::findExecutable(QStringLiteral("stat"));
    if (stat.isEmpty())
        GTEST_SKIP() << "stat is not installed";
    const ProcessRunner::Result shown = ProcessRunner::run(
        stat, {QStringLiteral("-f"), QStringLiteral("-c"), QStringLiteral("%i"), QStringLiteral("/")}, 10000);
    ASSERT_TRUE(shown.finished);
    // stat shows both 32-bit words of the id as one hexadecimal number.
    const quint64 id = shown.standardOutput.trimmed().toULongLong(nullptr, 16);
    // XORs the high and low 32-bit words. For example, 0x0000000100000002 gives 3, written as
    // "00000003". A fold of zero is expected to give an empty identity.
    const auto folded = static_cast<quint32>(id >> 32) ^ static_cast<quint32>(id);
    const QString expected
        = folded == 0 ? QString() : QStringLiteral("%1").arg(folded, 8, 16, QLatin1Char('0')).toUpper();
    EXPECT_EQ(fileSystemIdentity(QStringLiteral("/")), expected);
}

TEST(SystemIdentityTest, FileSystemIdentityIsEmptyForNoPath)
{
    EXPECT_EQ(fileSystemIdentity(QString()), QString());
    EXPECT_EQ(fileSystemIdentity(QStringLiteral("/no/such/folder/vigilo")), QString());
}

TEST(SystemIdentityTest, MachineIdFileGivesItsFirstEightDigitsUpperCased)
{
    QTemporaryDir dir;
    struct Case {
        const char* content;
        const char* expected;
    };
    // Leading blank lines and spaces are skipped. Fewer than eight hex digits, text that is not
    // hex, or an empty file give an empty identity.
    const Case cases[] = {
        {"3d1219c7c4c5404aaa1f6d2a48adfda4\n", "3D1219C7"},
        {"\n  0a1b2c3d\n", "0A1B2C3D"},
        {"3d12\n", ""},
        {"uninitialized\n", ""},
        {"", ""},
    };
    const QString file = dir.filePath(QStringLiteral("machine-id"));
    for (const Case& c : cases) {
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.content);
        out.close();
        EXPECT_EQ(machineIdFileIdentity(file), QString::fromLatin1(c.expected)) << c.content;
    }
    EXPECT_EQ(machineIdFileIdentity(dir.filePath(QStringLiteral("missing"))), QString());
}

} // namespace
