// Test entry for non-GUI tests: a core application so that timers, events and sockets work.
#include <QCoreApplication>

#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    // A temporary database left on the server fails the test that made it.
    TempInventory::setDropFailureHandler([](const QString& message) { ADD_FAILURE() << message.toStdString(); });
    return RUN_ALL_TESTS();
}
