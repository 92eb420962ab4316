#include "settings/InstallPaths.h"

#include <QDir>
#include <QFileInfo>

namespace InstallPaths
{

namespace
{

const QString Vigilo = QStringLiteral("vigilo");
const QString SettingsName = QStringLiteral("vigilo.ini");

// A base folder of the desktop's: the variable when it holds an absolute path (relative ones are
// to be ignored), else the default under the home folder.
QString BaseFolder(const char* variable, const QString& homeDefault)
{
    const QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1Char('/') + homeDefault;
}

} // namespace

QString InstalledProgramFolder()
{
    return QStringLiteral(VIGILO_INSTALL_BINDIR);
}

QString SharedDataFolder()
{
    return QStringLiteral(VIGILO_INSTALL_DATADIR);
}

bool IsInstalled(const QString& programFolder)
{
    return QDir::cleanPath(programFolder) == InstalledProgramFolder();
}

QString UserSettingsFile()
{
    return BaseFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QLatin1Char('/') + Vigilo
        + QLatin1Char('/') + SettingsName;
}

QStringList SystemSettingsFiles()
{
    QStringList folders = qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    folders.removeIf([](const QString& folder) { return !QDir::isAbsolutePath(folder); });
    if (folders.isEmpty())
        folders.append(QStringLiteral("/etc/xdg"));
    QStringList files;
    for (const QString& folder : std::as_const(folders))
        files.append(QDir::cleanPath(folder) + QLatin1Char('/') + Vigilo + QLatin1Char('/') + SettingsName);
    return files;
}

QString UserDataFolder()
{
    return BaseFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QLatin1Char('/') + Vigilo;
}

SettingsFile FindSettingsFile(const QString& besideProgram, bool installed)
{
    if (!installed || QFileInfo::exists(besideProgram))
        return {besideProgram, besideProgram, QFileInfo::exists(besideProgram), false};
    const QString user = UserSettingsFile();
    if (QFileInfo::exists(user))
        return {user, user, true, true};
    for (const QString& shared : SystemSettingsFiles()) {
        if (QFileInfo::exists(shared))
            return {shared, user, true, true};
    }
    return {user, user, false, true};
}

QString HelpFolder(const QString& programFolder)
{
    return IsInstalled(programFolder) ? SharedDataFolder() : programFolder;
}

QString LanguageFolder(const QString& programFolder)
{
    return IsInstalled(programFolder) ? UserDataFolder() : programFolder;
}

QString ServerLogFile(const QString& programFolder)
{
    if (IsInstalled(programFolder))
        return BaseFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) + QLatin1Char('/') + Vigilo
            + QStringLiteral("/pulsar.log");
    return QDir::cleanPath(programFolder + QStringLiteral("/../pulsar.log"));
}

} // namespace InstallPaths
