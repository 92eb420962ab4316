/*
 * Checks ExecuteProgram by having it start a recorder program, then comparing the program path and
 * arguments the recorder logged. The recorder sits in a temporary folder whose name has blanks and
 * a "%". Each test calls ExecuteProgram and then waits for one record from LaunchRecorder. The
 * browser cases go through setDocumentOpener, which TearDown sets back to an empty string after
 * every test.
 */
#include "platform/shell/ExecuteProgram.h"

#include "tests/support/ScopedEnv.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "platform/shell/ShellOpen.h"
#include "tests/support/LaunchRecorder.h"
#include "tests/support/QStringPrinters.h"

#include <gtest/gtest.h>

namespace
{

class ExecuteProgramTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Blanks and a "%" in the path: both must reach the system unchanged.
        ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("service tools 50%")));
        tools = dir.filePath(QStringLiteral("service tools 50%"));
        recorder = tools + QStringLiteral("/record");
        ASSERT_TRUE(launches.install(recorder, dir.filePath(QStringLiteral("record.txt"))));
    }

    void TearDown() override { setDocumentOpener(QString()); }

    QTemporaryDir dir;
    ScopedEnv testTools {"VIGILO_TEST_TOOLS"};
    LaunchRecorder launches;
    QString tools;
    QString recorder;
};

TEST_F(ExecuteProgramTest, StartsTheTrimmedProgramWithItsParameters)
{
    // Blanks and tabs around the program are trimmed, and the quoted "two words" stays one
    // argument while the extra blanks around it are dropped.
    ExecuteProgram(
        QStringLiteral("  ") + recorder + QStringLiteral(" \t"), QStringLiteral("  -h \"two words\"  "));
    EXPECT_EQ(
        launches.waitForRecord(), QStringList({recorder, QStringLiteral("-h"), QStringLiteral("two words")}));
}

TEST_F(ExecuteProgramTest, ExpandsALeadingEnvironmentVariable)
{
    testTools.set(QFile::encodeName(tools));
    // The leading %VIGILO_TEST_TOOLS% becomes the tools path, and the "%" inside that path is left
    // as it is.
    ExecuteProgram(QStringLiteral("%VIGILO_TEST_TOOLS%/record"), QStringLiteral("http://127.0.0.1"));
    EXPECT_EQ(launches.waitForRecord(), QStringList({recorder, QStringLiteral("http://127.0.0.1")}));
}

TEST_F(ExecuteProgramTest, TheDesktopOpenerAndTheWindowsBrowserOpenTheAddress)
{
    setDocumentOpener(recorder);
    struct Case {
        QString program;
        QString parameters;
        QString opened;
    };
    const Case cases[] = {
        {QStringLiteral("iexplore"), QStringLiteral("http://127.0.0.1/status"),
            QStringLiteral("http://127.0.0.1/status")},
        {QStringLiteral("IExplore.EXE"), QStringLiteral(" 127.0.0.1 "), QStringLiteral("http://127.0.0.1")},
        {QStringLiteral("C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE"),
            QStringLiteral("http://10.0.0.1"), QStringLiteral("http://10.0.0.1")},
        {QStringLiteral("xdg-open"), QStringLiteral("http://10.0.0.2"), QStringLiteral("http://10.0.0.2")},
        {QStringLiteral("/usr/bin/xdg-open"), QStringLiteral("printer1"), QStringLiteral("http://printer1")},
    };
    for (const Case& c : cases) {
        ExecuteProgram(c.program, c.parameters);
        // The program is printed on failure so the failing case can be told apart.
        EXPECT_EQ(launches.waitForRecord(), QStringList({recorder, c.opened})) << qPrintable(c.program);
    }
}

} // namespace
