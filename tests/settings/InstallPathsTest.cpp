#include "settings/InstallPaths.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/SettingsFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

// A home with the desktop's folders in it; files are made by name relative to it.
class InstallPathsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FHome.isValid());
        FConfigHome.set(QFile::encodeName(path("config")));
        FConfigDirs.set(QFile::encodeName(path("etc-a") + QStringLiteral(":relative:") + path("etc-b")));
    }
    QString path(const char* name) const { return FHome.filePath(QString::fromLatin1(name)); }
    void make(const char* name) const { SettingsFile::write(path(name), {}); }

    QTemporaryDir FHome;
    ScopedEnv FConfigHome {"XDG_CONFIG_HOME"};
    ScopedEnv FConfigDirs {"XDG_CONFIG_DIRS"};
};

// The file beside the program wins; an installed program without it reads the user's, else the
// first administrator's that exists, and always writes the user's; a program that is not
// installed never looks beyond its own folder.
TEST_F(InstallPathsTest, SettingsFileBesideTheProgramThenTheUsersThenTheAdministrators)
{
    const struct {
        const char* name;
        QList<const char*> files;
        bool installed;
        const char* readFrom;
        const char* writeTo;
        bool found;
    } cases[] = {
        {"beside wins", {"bin/vigilo.ini", "config/vigilo/vigilo.ini"}, true, "bin/vigilo.ini",
            "bin/vigilo.ini", true},
        {"user's", {"config/vigilo/vigilo.ini", "etc-a/vigilo/vigilo.ini"}, true, "config/vigilo/vigilo.ini",
            "config/vigilo/vigilo.ini", true},
        {"first administrator's", {"etc-b/vigilo/vigilo.ini"}, true, "etc-b/vigilo/vigilo.ini",
            "config/vigilo/vigilo.ini", true},
        {"none: the user's", {}, true, "config/vigilo/vigilo.ini", "config/vigilo/vigilo.ini", false},
        {"not installed", {"config/vigilo/vigilo.ini"}, false, "bin/vigilo.ini", "bin/vigilo.ini", false},
    };
    for (const auto& c : cases) {
        QDir(FHome.path()).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(FHome.path()));
        for (const char* file : c.files)
            make(file);
        const InstallPaths::SettingsFile found
            = InstallPaths::findSettingsFile(path("bin/vigilo.ini"), c.installed);
        EXPECT_EQ(found.readFrom, path(c.readFrom)) << c.name;
        EXPECT_EQ(found.writeTo, path(c.writeTo)) << c.name;
        EXPECT_EQ(found.found, c.found) << c.name;
        EXPECT_EQ(found.usersOwn, c.installed && found.writeTo != path("bin/vigilo.ini")) << c.name;
    }
}

TEST_F(InstallPathsTest, DesktopFoldersFallBackToTheHomeAndEtcXdg)
{
    ScopedEnv home("HOME", QFile::encodeName(FHome.path()));
    FConfigHome.set("relative/is/ignored");
    FConfigDirs.unset();
    ScopedEnv dataHome("XDG_DATA_HOME");
    EXPECT_EQ(InstallPaths::userSettingsFile(), path(".config/vigilo/vigilo.ini"));
    EXPECT_EQ(
        InstallPaths::systemSettingsFiles(), QStringList {QStringLiteral("/etc/xdg/vigilo/vigilo.ini")});
    EXPECT_EQ(InstallPaths::userDataFolder(), path(".local/share/vigilo"));
}

// Help, language files and the server's log stay beside a program run from its own folder; an
// installed one reads shipped files from the data folder and writes the user's own folders.
TEST_F(InstallPathsTest, InstalledProgramsKeepNothingBesideThemselves)
{
    ScopedEnv dataHome("XDG_DATA_HOME", QFile::encodeName(path("data")));
    ScopedEnv stateHome("XDG_STATE_HOME", QFile::encodeName(path("state")));
    const QString installed = InstallPaths::installedProgramFolder();
    EXPECT_TRUE(InstallPaths::isInstalled(installed + QStringLiteral("/")));
    EXPECT_EQ(InstallPaths::helpFolder(installed), InstallPaths::sharedDataFolder());
    EXPECT_EQ(InstallPaths::languageFolder(installed), path("data/vigilo"));
    EXPECT_EQ(InstallPaths::serverLogFile(installed), path("state/vigilo/pulsar.log"));

    const QString own = path("build/bin");
    EXPECT_FALSE(InstallPaths::isInstalled(own));
    EXPECT_EQ(InstallPaths::helpFolder(own), own);
    EXPECT_EQ(InstallPaths::languageFolder(own), own);
    EXPECT_EQ(InstallPaths::serverLogFile(own), path("build/pulsar.log"));
}

} // namespace
