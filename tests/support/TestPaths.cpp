/*
 * Joins program names onto VIGILO_BIN_DIR; when it is unset, they resolve from the current
 * directory.
 */
#include "tests/support/TestPaths.h"

#include <QDir>

namespace TestPaths {

QString binDir()
{
    return qEnvironmentVariable("VIGILO_BIN_DIR");
}

QString program(const QString& name)
{
    return QDir(binDir()).filePath(name);
}

} // namespace TestPaths
