/*
 * Checks two parts of the application framework. The first runs the framework_error_probe program
 * beside the test binary and, from its printed output, checks that an exception thrown in an event
 * handler becomes a message box while the event loop keeps running. The second checks that
 * MessageBoxRecorder answers MessageBox calls in place of a person and records each request.
 */
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/QtPrinters.h"

#include "tests/support/ProcessRunner.h"
#include <QCoreApplication>
#include <QDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

TEST(Application, AnErrorInAnEventHandlerBecomesAMessageBoxAndTheProgramGoesOn)
{
    // The probe runs as its own process with a 20 s limit, so a failure inside its event loop
    // cannot end the test process.
    const ProcessRunner::Result probe = ProcessRunner::run(
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("framework_error_probe")), {}, 20000);
    ASSERT_TRUE(probe.finished) << "the probe did not end";
    const QString output = QString::fromUtf8(probe.standardOutput);
    EXPECT_EQ(probe.exitCode, 0);
    EXPECT_TRUE(output.contains(u"BOX Probe: probe failure ü\n"_s)) << output.toStdString();
    EXPECT_TRUE(output.contains(u"CONTINUED\n"_s)) << output.toStdString();
}

TEST(Application, RecorderAnswersInsteadOfAPerson)
{
    MessageBoxRecorder boxes;
    boxes.queueAnswer(QMessageBox::No);
    EXPECT_EQ(MessageBox::question(u"Save changes ?"_s), QMessageBox::No);
    // Only one answer was queued, so this second question already finds the queue empty.
    EXPECT_EQ(MessageBox::question(u"Again ?"_s), QMessageBox::Yes); // the default button
    MessageBox::information(u"Reply from device"_s);
    EXPECT_EQ(boxes.texts(), QStringList({u"Save changes ?"_s, u"Again ?"_s, u"Reply from device"_s}));
    EXPECT_EQ(boxes.requests().at(2).icon, QMessageBox::Information);
    EXPECT_EQ(boxes.requests().at(0).buttons, QMessageBox::Yes | QMessageBox::No);
}

} // namespace
