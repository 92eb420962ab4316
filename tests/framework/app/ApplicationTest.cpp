#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"

#include "tests/support/ProcessRunner.h"
#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

namespace
{

TEST(Application, AnErrorInAnEventHandlerBecomesAMessageBoxAndTheProgramGoesOn)
{
    const ProcessRunner::Result probe = ProcessRunner::run(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("framework_error_probe")), {}, 20000);
    ASSERT_TRUE(probe.finished) << "the probe did not end";
    const QString output = QString::fromUtf8(probe.standardOutput);
    EXPECT_EQ(probe.exitCode, 0);
    EXPECT_TRUE(output.contains("BOX Probe: probe failure ü\n")) << output.toStdString();
    EXPECT_TRUE(output.contains("CONTINUED\n")) << output.toStdString();
}

TEST(Application, RecorderAnswersInsteadOfAPerson)
{
    MessageBoxRecorder boxes;
    boxes.queueAnswer(QMessageBox::No);
    EXPECT_EQ(MessageBox::question("Save changes ?"), QMessageBox::No);
    EXPECT_EQ(MessageBox::question("Again ?"), QMessageBox::Yes); // the default button
    MessageBox::information("Reply from device");
    EXPECT_EQ(boxes.texts(), QStringList({"Save changes ?", "Again ?", "Reply from device"}));
    EXPECT_EQ(boxes.requests().at(2).icon, QMessageBox::Information);
    EXPECT_EQ(boxes.requests().at(0).buttons, QMessageBox::Yes | QMessageBox::No);
}

} // namespace
