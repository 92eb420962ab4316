#pragma once

#include <QString>

// Where the build put the programs, as ctest hands it to tests.
namespace TestPaths {
QString binDir();
QString program(const QString& name);
} // namespace TestPaths
