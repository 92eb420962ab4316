#pragma once

#include <QString>
#include <QStringList>

// Where the programs find their settings file, help file and language files. A program run from
// its build folder, or copied into a folder of its own, keeps everything beside it. A program in
// the folder the package installs to (/usr/bin) follows the desktop's folders instead: the
// user's settings in $XDG_CONFIG_HOME/vigilo, the administrator's in $XDG_CONFIG_DIRS/vigilo, the
// user's own data in $XDG_DATA_HOME/vigilo and the shipped files in the package's data folder.
namespace InstallPaths
{

// The folder the package puts the programs in, and the one it puts their shared files in.
QString installedProgramFolder();
QString sharedDataFolder();
// Whether a program in that folder runs as installed by the package.
bool isInstalled(const QString& programFolder);

// $XDG_CONFIG_HOME/vigilo/vigilo.ini (default ~/.config).
QString userSettingsFile();
// vigilo/vigilo.ini under each entry of $XDG_CONFIG_DIRS (default /etc/xdg), in order.
QStringList systemSettingsFiles();
// $XDG_DATA_HOME/vigilo (default ~/.local/share): the user's inventory and language files.
QString userDataFolder();

// The settings file a program reads and the one it writes back.
struct SettingsFile {
    QString readFrom;
    QString writeTo;
    // Whether readFrom exists; a program without any settings file reads and writes the user's.
    bool found = false;
    // writeTo is the user's own file, in a folder that may not exist yet.
    bool usersOwn = false;
    // The file was named on the command line: the operator's own choice, even when missing.
    bool named = false;
};
// besideProgram is the file beside the program, today's rule and the only one for a program that
// is not installed. An installed program without it takes the user's file, else the first
// administrator's file that exists (written back to the user's file, never to the shared one).
SettingsFile findSettingsFile(const QString& besideProgram, bool installed);

// Where the help files lie and relative help file names point: the program's folder, or the
// shared data folder for an installed program.
QString helpFolder(const QString& programFolder);
// Where the language files are written (and read first): the program's folder, or the user's
// data folder for an installed program, which may not write beside itself.
QString languageFolder(const QString& programFolder);

// Where a server started by the client writes its status lines: "pulsar.log" in the folder
// above the program's (build/pulsar.log for build/bin/pulsar), or for an installed server
// $XDG_STATE_HOME/vigilo/pulsar.log (default ~/.local/state), as /usr is no place for logs.
QString serverLogFile(const QString& programFolder);

} // namespace InstallPaths
