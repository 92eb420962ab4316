/*
 * Tests where Autostart puts its entry and how it writes one, through its static calls. The
 * fixture lists a temporary folder ahead of /etc/xdg in XDG_CONFIG_DIRS, so by default folder()
 * and entryPath() resolve inside it. The tests then check how that variable picks the folder, the
 * write, replace and remove cycle, how the Exec line is quoted, and that a failed write throws
 * AutostartError naming the entry file and leaves no entry.
 */
#include "platform/autostart/Autostart.h"
#include "platform/autostart/AutostartError.h"

#include "tests/support/ScopedEnv.h"
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

class AutostartTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(FConfig.isValid());
        // With the temporary folder first, it is the first absolute config dir, so the tests'
        // writes land in its autostart folder rather than under /etc/xdg.
        FConfigDirs.set(QFile::encodeName(FConfig.path() + QStringLiteral(":/etc/xdg")));
    }

    QString autostartFolder() const { return FConfig.filePath(QStringLiteral("autostart")); }

    static QString readEntry()
    {
        QFile file(Autostart::entryPath());
        // An entry that cannot be opened reads as an empty string, so the content checks fail
        // rather than throw.
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir FConfig;
    ScopedEnv FConfigDirs {"XDG_CONFIG_DIRS"};
};

} // namespace

TEST_F(AutostartTest, FolderIsInTheFirstAbsoluteConfigDir)
{
    const struct {
        const char* value;
        bool set;
        const char* folder;
    } cases[] = {
        {nullptr, false, "/etc/xdg/autostart"},
        {"", true, "/etc/xdg/autostart"},
        {"/opt/conf:/etc/xdg", true, "/opt/conf/autostart"},
        {"relative/conf:/opt/conf/", true, "/opt/conf/autostart"},
        {"::/srv/xdg", true, "/srv/xdg/autostart"},
    };
    // Unset and empty both fall back to /etc/xdg. Relative and empty fields are passed over, and a
    // trailing slash is dropped: "relative/conf:/opt/conf/" gives /opt/conf/autostart.
    for (const auto& c : cases) {
        if (c.set)
            FConfigDirs.set(c.value);
        else
            FConfigDirs.unset();
        EXPECT_EQ(Autostart::folder(), QString::fromLatin1(c.folder)) << (c.value ? c.value : "(unset)");
        EXPECT_EQ(
            Autostart::entryPath(), QString::fromLatin1(c.folder) + QStringLiteral("/PulsarService.desktop"));
    }
}

TEST_F(AutostartTest, WriteExistsRemove)
{
    // writable() needs the autostart folder to exist already.
    EXPECT_FALSE(Autostart::writable()) << "the folder does not exist yet";
    ASSERT_TRUE(QDir().mkpath(autostartFolder()));
    EXPECT_TRUE(Autostart::writable());
    EXPECT_FALSE(Autostart::exists());

    Autostart::write(QStringLiteral("/opt/vigilo tools/pulsar"));
    EXPECT_TRUE(Autostart::exists());
    const QString entry = readEntry();
    EXPECT_TRUE(entry.startsWith(QStringLiteral("[Desktop Entry]\n"))) << entry.toStdString();
    EXPECT_TRUE(entry.contains(QStringLiteral("\nType=Application\n")));
    EXPECT_TRUE(entry.contains(QStringLiteral("\nExec=\"/opt/vigilo tools/pulsar\"\n")))
        << entry.toStdString();
    // The entry must carry the read bit for other users, not only for its owner.
    EXPECT_TRUE(QFile::permissions(Autostart::entryPath()) & QFile::ReadOther);

    // Writing again replaces the entry.
    Autostart::write(QStringLiteral("/usr/bin/pulsar"));
    EXPECT_TRUE(readEntry().contains(QStringLiteral("\nExec=\"/usr/bin/pulsar\"\n")));

    EXPECT_TRUE(Autostart::remove());
    EXPECT_FALSE(Autostart::exists());
    // A second remove finds no entry and returns false.
    EXPECT_FALSE(Autostart::remove());
}

TEST_F(AutostartTest, ExecLineQuotesAndEscapes)
{
    const struct {
        const char* path;
        const char* exec;
    } cases[] = {
        {"/usr/bin/pulsar", R"("/usr/bin/pulsar")"},
        {"/opt/my tools/pulsar", R"("/opt/my tools/pulsar")"},
        {R"(/opt/a"b/pulsar)", R"("/opt/a\\"b/pulsar")"},
        {"/opt/$HOME/`x`/pulsar", R"("/opt/\\$HOME/\\`x\\`/pulsar")"},
        {R"(/opt/back\slash/pulsar)", R"("/opt/back\\\\slash/pulsar")"},
        {"/opt/100%/pulsar", R"("/opt/100%%/pulsar")"},
        {"/opt/line\nbreak/pulsar", R"("/opt/line\nbreak/pulsar")"},
    };
    // The path is wrapped in double quotes. A quote, $, ` or backslash gets a backslash, and that
    // backslash is doubled again, so one backslash becomes four. A % is doubled, and a newline
    // becomes the two characters \n.
    for (const auto& c : cases)
        EXPECT_EQ(Autostart::execLine(QString::fromUtf8(c.path)), QString::fromUtf8(c.exec)) << c.path;
}

TEST_F(AutostartTest, WriteFailureNamesTheFileAndWritesNothing)
{
    // A file where the folder should be: nothing can be created in it, not even by root.
    QFile blocker(autostartFolder());
    // A plain file now sits at the autostart folder's path.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_FALSE(Autostart::writable());
    try {
        Autostart::write(QStringLiteral("/usr/bin/pulsar"));
        FAIL() << "no error";
    } catch (const AutostartError& error) {
        // The error's text must contain the full path of the entry.
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(Autostart::entryPath())) << error.what();
    }
    EXPECT_FALSE(Autostart::exists());
}
