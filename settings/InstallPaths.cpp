/*
 * Computes folder and file paths from the package's install folders and the XDG variables, taking
 * an absolute variable cleaned and replacing a relative or unset one by a default under the home
 * folder. isInstalled() compares the cleaned program folder with the install folder, and
 * helpFolder, languageFolder and serverLogFile use it to choose between the program's folder and
 * the desktop's. findSettingsFile() picks the file to read and the one to write back.
 */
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
QString baseFolder(const char* variable, const QString& homeDefault)
{
    const QString value = qEnvironmentVariable(variable);
    if (QDir::isAbsolutePath(value))
        return QDir::cleanPath(value);
    return QDir::homePath() + QLatin1Char('/') + homeDefault;
}

} // namespace

QString installedProgramFolder()
{
    return QStringLiteral(VIGILO_INSTALL_BINDIR);
}

QString sharedDataFolder()
{
    return QStringLiteral(VIGILO_INSTALL_DATADIR);
}

bool isInstalled(const QString& programFolder)
{
    // Example: "/usr/bin/./" cleans to "/usr/bin" and matches when that is the install folder; a
    // path through a symbolic link does not, as no link is resolved.
    return QDir::cleanPath(programFolder) == installedProgramFolder();
}

QString userSettingsFile()
{
    return baseFolder("XDG_CONFIG_HOME", QStringLiteral(".config")) + QLatin1Char('/') + Vigilo
        + QLatin1Char('/') + SettingsName;
}

QStringList systemSettingsFiles()
{
    QStringList folders = qEnvironmentVariable("XDG_CONFIG_DIRS").split(QLatin1Char(':'), Qt::SkipEmptyParts);
    // Relative entries are dropped like relative single variables: "/opt/cfg::rel" leaves only
    // /opt/cfg; with none left, /etc/xdg is used.
    folders.removeIf([](const QString& folder) { return !QDir::isAbsolutePath(folder); });
    if (folders.isEmpty())
        folders.append(QStringLiteral("/etc/xdg"));
    QStringList files;
    for (const QString& folder : std::as_const(folders))
        files.append(QDir::cleanPath(folder) + QLatin1Char('/') + Vigilo + QLatin1Char('/') + SettingsName);
    return files;
}

QString userDataFolder()
{
    return baseFolder("XDG_DATA_HOME", QStringLiteral(".local/share")) + QLatin1Char('/') + Vigilo;
}

SettingsFile findSettingsFile(const QString& besideProgram, bool installed)
{
    // Not installed, or an installed program with a file beside it: that file is both read and
    // written, and found tells whether it exists.
    if (!installed || QFileInfo::exists(besideProgram))
        return {besideProgram, besideProgram, QFileInfo::exists(besideProgram), false};
    const QString user = userSettingsFile();
    if (QFileInfo::exists(user))
        return {user, user, true, true};
    for (const QString& shared : systemSettingsFiles()) {
        if (QFileInfo::exists(shared))
            return {shared, user, true, true};
    }
    // No file anywhere: the user's file is both targets, with found false.
    return {user, user, false, true};
}

QString helpFolder(const QString& programFolder)
{
    return isInstalled(programFolder) ? sharedDataFolder() : programFolder;
}

QString languageFolder(const QString& programFolder)
{
    return isInstalled(programFolder) ? userDataFolder() : programFolder;
}

QString serverLogFile(const QString& programFolder)
{
    if (isInstalled(programFolder))
        return baseFolder("XDG_STATE_HOME", QStringLiteral(".local/state")) + QLatin1Char('/') + Vigilo
            + QStringLiteral("/pulsar.log");
    return QDir::cleanPath(programFolder + QStringLiteral("/../pulsar.log"));
}

} // namespace InstallPaths
