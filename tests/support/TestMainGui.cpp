// Test entry for widget tests: a QApplication, on the offscreen platform unless one is set.
#include <QApplication>

#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A temporary database left on the server fails the test that made it.
    TempInventory::setDropFailureHandler([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    return RUN_ALL_TESTS();
}
