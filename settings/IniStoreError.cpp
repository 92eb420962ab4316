/*
 * what() is built once from path and reason; the path is also kept alone.
 */
#include "settings/IniStoreError.h"

IniStoreError::IniStoreError(const QString& path, const QString& reason)
    : std::runtime_error(
        QStringLiteral("Cannot write the settings file %1: %2").arg(path, reason).toStdString())
    , FPath(path)
{
}
