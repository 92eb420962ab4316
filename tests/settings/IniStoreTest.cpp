/*
 * Tests the INI store that holds the settings. It reads texts, integers and booleans by section
 * and key without regard to case, rewrites the file, and handles links, permissions, owners and
 * failed writes. Each test works in a fresh temporary folder held by the fixture. Writes stay in
 * the store until updateFile() puts them on disk, so a test reads the file back or loads a new
 * IniStore to see what was stored. Tests that must act as another user go through OtherUser. When
 * the process cannot switch users, they take another path or skip.
 */
#include "settings/IniStore.h"

#include "tests/support/OtherUser.h"
#include "tests/support/SettingsFile.h"

#include <climits>
#include <functional>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace
{

class IniStoreTest : public ::testing::Test
{
protected:
    // Every helper names a file inside the test's own folder, vigilo.ini unless told otherwise.
    QString path(const QString& name = QStringLiteral("vigilo.ini")) const { return dir.filePath(name); }

    void writeFile(const QByteArray& bytes, const QString& name = QStringLiteral("vigilo.ini")) const
    {
        SettingsFile::write(path(name), bytes);
    }

    QByteArray readFile(const QString& name = QStringLiteral("vigilo.ini")) const
    {
        QFile file(path(name));
        // A missing or unreadable file reads as empty bytes, so a check on its content fails
        // instead of throwing.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    // Removed with its contents when the test ends, so no file carries over from one test to the
    // next.
    QTemporaryDir dir;
};

// Mixes lines the reader must skip with lines it must read. The skipped ones are a key before any
// section, a comment and a line without an equals sign. The read ones have spaces around names and
// values, a CR LF ending and sections in different cases, and the integer lines are written in
// several ways. [CONNECTION] appears a second time, so both headers feed the same section.
const QByteArray handMadeFile = "name=before any section\n"
                                "\n"
                                "  ; a comment\n"
                                "[ Connection ]\n"
                                "  UserName =  alice  \r\n"
                                "Language=\n"
                                "DoLogon=\n"
                                "ConnectionString=Provider=SQLite;Data Source=a b.db\n"
                                "a line without equals\n"
                                "HexDollar=$1F\n"
                                "HexPrefix=0x1f\n"
                                "Negative=-12\n"
                                "Plus=+5\n"
                                "Wide=$FFFFFFFF\n"
                                "Smallest=-2147483648\n"
                                "TooLarge=2147483648\n"
                                "Letters=12a\n"
                                "Word=True\n"
                                "Two=2\n"
                                "Zero=0\n"
                                "[preferences]\n"
                                "IPAddressWidth=100\n"
                                "[CONNECTION]\n"
                                "Late=met in a second header\n";

TEST_F(IniStoreTest, ReadsTextsByCaseInsensitiveNamesWithEmptyValuesApartFromAbsentOnes)
{
    writeFile(handMadeFile);
    const IniStore store(path());
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    // Every case reads with the default "default". An empty expected text means the key was found
    // with an empty value, and "default" means it was not found.
    const Case cases[] = {
        {"Connection", "UserName", "alice"},
        {"connection", "USERNAME", "alice"},
        {"Connection", "Language", ""}, // present and empty: not the default
        {"Connection", "Missing", "default"},
        {"Nowhere", "UserName", "default"},
        {"Connection", "ConnectionString", "Provider=SQLite;Data Source=a b.db"},
        {"Connection", "a line without equals", "default"},
        {"Connection", "name", "default"}, // before the first section: ignored
        {"Connection", "Late", "met in a second header"},
        {"Preferences", "ipaddresswidth", "100"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(store.readString(
                      QString::fromLatin1(c.section), QString::fromLatin1(c.key), QStringLiteral("default")),
            QString::fromLatin1(c.expected))
            << c.section << "/" << c.key;
    }
    // valueExists and sectionExists match names without regard to case, as readString does.
    EXPECT_TRUE(store.valueExists(QStringLiteral("CONNECTION"), QStringLiteral("language")));
    EXPECT_FALSE(store.valueExists(QStringLiteral("Connection"), QStringLiteral("Missing")));
    EXPECT_TRUE(store.sectionExists(QStringLiteral("PREFERENCES")));
    EXPECT_FALSE(store.sectionExists(QStringLiteral("Nowhere")));
}

TEST_F(IniStoreTest, ReadsIntegersAndBooleansOrTheirDefaults)
{
    writeFile(handMadeFile);
    const IniStore store(path());
    const QString section = QStringLiteral("Connection");
    struct Case {
        const char* key;
        int expected; // with default 77
    };
    // Worked from the expectations: $1F and 0x1f both give 31. $FFFFFFFF keeps its 32 bits and
    // reads as -1. The decimal 2147483648, one past INT_MAX, gives the default 77, like any text
    // that is not wholly a number.
    const Case integers[] = {
        {"HexDollar", 31},
        {"HexPrefix", 31},
        {"Negative", -12},
        {"Plus", 5},
        {"Wide", -1},
        {"Smallest", INT_MIN},
        {"TooLarge", 77},
        {"Letters", 77},
        {"Word", 77},
        {"Language", 77}, // empty
        {"Missing", 77},
    };
    for (const Case& c : integers)
        EXPECT_EQ(store.readInteger(section, QString::fromLatin1(c.key), 77), c.expected) << c.key;

    // An empty or non-integer value gives the default. Each one is read once with true and once
    // with false, to show that the default decides and not the text.
    EXPECT_TRUE(store.readBool(section, QStringLiteral("DoLogon"), true)); // empty: the default
    EXPECT_FALSE(store.readBool(section, QStringLiteral("DoLogon"), false));
    EXPECT_TRUE(store.readBool(section, QStringLiteral("Word"), true)); // "True" is no integer
    EXPECT_FALSE(store.readBool(section, QStringLiteral("Word"), false));
    // Any nonzero integer reads as true, as 2 does here, and 0 reads as false.
    EXPECT_TRUE(store.readBool(section, QStringLiteral("Two"), false));
    EXPECT_FALSE(store.readBool(section, QStringLiteral("Zero"), true));
}

TEST_F(IniStoreTest, RewritesSectionsAndKeysInOrderWithoutCommentsOrBlankLines)
{
    writeFile("; settings of the monitor\n"
              "[Connection]\n"
              "UserName=alice\n"
              "\n"
              "; the password follows\n"
              "PASSWORD=310104828513\n"
              "RCT=1\n"
              "Language=de\n"
              "free text line\n"
              "\n"
              "[preferences]\n"
              "Form1Max=0\n");
    IniStore store(path());
    store.writeString(QStringLiteral("connection"), QStringLiteral("Password"), QStringLiteral("3107"));
    store.deleteKey(QStringLiteral("Connection"), QStringLiteral("rct"));
    store.writeString(QStringLiteral("Connection"), QStringLiteral("HDS"), QStringLiteral("0A1B2C3D"));
    store.writeInteger(QStringLiteral("Second"), QStringLiteral("Count"), -3);
    store.writeBool(QStringLiteral("First"), QStringLiteral("Flag"), true);
    store.writeBool(QStringLiteral("preferences"), QStringLiteral("form1max"), false);
    // Nothing reaches the disk before this call.
    store.updateFile();

    // Comments and blank lines are dropped, and the line without an equals sign stays. An
    // overwritten key takes the spelling of the write, while its header keeps its own. New keys go
    // at the end of their section. New sections follow in the order they were first written, and
    // every section ends with a blank line.
    EXPECT_EQ(readFile(),
        "[Connection]\n"
        "UserName=alice\n"
        "Password=3107\n"
        "Language=de\n"
        "free text line\n"
        "HDS=0A1B2C3D\n"
        "\n"
        "[preferences]\n"
        "form1max=0\n"
        "\n"
        "[Second]\n"
        "Count=-3\n"
        "\n"
        "[First]\n"
        "Flag=1\n"
        "\n");

    // What was written reads back the same after a new load.
    const IniStore reread(path());
    EXPECT_EQ(reread.readString(QStringLiteral("Connection"), QStringLiteral("Password"), {}), u"3107");
    // The key deleted as rct is gone under any spelling of its case.
    EXPECT_FALSE(reread.valueExists(QStringLiteral("Connection"), QStringLiteral("RCT")));
    EXPECT_EQ(reread.readInteger(QStringLiteral("Second"), QStringLiteral("Count"), 0), -3);
    EXPECT_TRUE(reread.readBool(QStringLiteral("First"), QStringLiteral("Flag"), false));
}

TEST_F(IniStoreTest, KeepsOtherTextsAsTheyWereAndLineBreaksCannotForgeKeys)
{
    // A file from an earlier installation in the Windows code page, with CR LF line ends.
    writeFile("[Connection]\r\nHelpFile=C:\\Hilfe\\M\xFC"
              "ller.hlp\r\n");
    IniStore store(path());
    // A byte that is not valid UTF-8 still reads as the letter ü. The same check after the rewrite
    // shows that untouched values keep reading the same.
    EXPECT_EQ(store.readString(QStringLiteral("Connection"), QStringLiteral("HelpFile"), {}),
        QStringLiteral(u"C:\\Hilfe\\Müller.hlp"));

    // Line breaks in a value come back as spaces. The text therefore stays one value of UserName
    // and adds no header or Password key of its own.
    store.writeString(QStringLiteral("Connection"), QStringLiteral("UserName"),
        QStringLiteral(u"Zoë\n[Connection]\nPassword=forged"));
    store.updateFile();

    const IniStore reread(path());
    EXPECT_EQ(reread.readString(QStringLiteral("Connection"), QStringLiteral("HelpFile"), {}),
        QStringLiteral(u"C:\\Hilfe\\Müller.hlp"));
    EXPECT_EQ(reread.readString(QStringLiteral("Connection"), QStringLiteral("UserName"), {}),
        QStringLiteral(u"Zoë [Connection] Password=forged"));
    EXPECT_FALSE(reread.valueExists(QStringLiteral("Connection"), QStringLiteral("Password")));
}

TEST_F(IniStoreTest, WritesInPlaceOfTheOldFileThroughALinkKeepingItsBits)
{
    writeFile("[Connection]\nUserName=alice\n", QStringLiteral("real.ini"));
    ASSERT_TRUE(QFile::setPermissions(path(QStringLiteral("real.ini")),
        QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther));
    // vigilo.ini becomes a symbolic link to real.ini, and the store is opened through the link.
    ASSERT_TRUE(QFile::link(path(QStringLiteral("real.ini")), path()));

    IniStore store(path());
    store.writeString(QStringLiteral("Connection"), QStringLiteral("Password"), QStringLiteral("31"));
    store.updateFile();

    // The rewrite goes into the file the link points to and leaves the link itself in place.
    EXPECT_TRUE(QFileInfo(path()).isSymLink());
    EXPECT_EQ(readFile(QStringLiteral("real.ini")), "[Connection]\nUserName=alice\nPassword=31\n\n");
    struct stat info {
    };
    ASSERT_EQ(::stat(QFile::encodeName(path(QStringLiteral("real.ini"))).constData(), &info), 0);
    // The rw-r--r-- set above survives the rewrite. A new file would get 0600, as a later test
    // shows.
    EXPECT_EQ(info.st_mode & 0777, 0644u);
    // Only the link and real.ini may remain.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 2)
        << "no temporary file may stay behind";
}

TEST_F(IniStoreTest, MissingFileReadsDefaultsAndIsCreatedOnWrite)
{
    IniStore store(path());
    EXPECT_EQ(
        store.readString(QStringLiteral("Connection"), QStringLiteral("Language"), QStringLiteral("us")),
        u"us");
    // Reading alone never creates the file.
    EXPECT_FALSE(QFile::exists(path()));
    store.writeString(QStringLiteral("Connection"), QStringLiteral("HDS"), QStringLiteral("0A1B2C3D"));
    store.updateFile();
    // The new file holds just the one section, ending with a blank line like every rewritten
    // section.
    EXPECT_EQ(readFile(), "[Connection]\nHDS=0A1B2C3D\n\n");
}

// The administrator's shared file is read and never written: the changes go whole to the user's
// file, in a folder made for it, and relative paths keep pointing beside the file that was read.
TEST_F(IniStoreTest, ReadFromOneFileWrittenToAnother)
{
    writeFile("[Connection]\nConnectionString=shared\n", QStringLiteral("shared.ini"));
    IniStore store(path(QStringLiteral("shared.ini")));
    const QString own = path(QStringLiteral("config/vigilo/vigilo.ini"));
    // From here on updateFile() writes to own, whose folders do not exist yet. The store still
    // reads from the shared file and reports it.
    store.writeTo(own);
    store.writeString(QStringLiteral("preferences"), QStringLiteral("Width"), QStringLiteral("640"));
    store.updateFile();
    EXPECT_EQ(store.fileName(), path(QStringLiteral("shared.ini")));
    EXPECT_EQ(readFile(QStringLiteral("shared.ini")), QByteArray("[Connection]\nConnectionString=shared\n"));
    // The user's file holds the whole text, the shared connection string included, not only the
    // one change.
    EXPECT_EQ(IniStore(own).toText(), store.toText());
}

TEST_F(IniStoreTest, EmptyFileNameReadsAndWritesNothing)
{
    const QString previous = QDir::currentPath();
    // The current folder is set to the temporary one, so any file an empty name might resolve to
    // would land where the check below looks.
    ASSERT_TRUE(QDir::setCurrent(dir.path()));
    IniStore store {QString()};
    store.writeString(QStringLiteral("Connection"), QStringLiteral("HDS"), QStringLiteral("0A1B2C3D"));
    EXPECT_NO_THROW(store.updateFile());
    EXPECT_TRUE(QDir(dir.path()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Restores the folder the other tests run from.
    QDir::setCurrent(previous);
}

TEST_F(IniStoreTest, FailureToWriteNamesTheFile)
{
    // Unlike a writeTo target, the folder of this file is not made, so the write has nowhere to
    // go.
    IniStore store(dir.filePath(QStringLiteral("no such folder/vigilo.ini")));
    store.writeString(QStringLiteral("Connection"), QStringLiteral("HDS"), QStringLiteral("0A1B2C3D"));
    try {
        store.updateFile();
        FAIL() << "no error";
    } catch (const IniStoreError& e) {
        // The error text must carry the path, so a user can tell which file failed.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("no such folder/vigilo.ini")))
            << e.what();
    }
}

// Runs write() as a user that may not write into the settings folder: as an unprivileged user by
// taking the write permission away, as root in a child that becomes "nobody". Returns whether
// write() threw IniStoreError.
bool threwWithoutWriteAccess(const QString& folder, const std::function<void()>& write)
{
    // Counts only an IniStoreError as a throw; any other exception passes out of the lambda.
    const auto attempt = [&write] {
        try {
            write();
        } catch (const IniStoreError&) {
            return true;
        }
        return false;
    };
    if (!OtherUser::canSwitch()) {
        // Read and search only, so even the folder's owner can no longer create an entry in it.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
        const bool threw = attempt();
        // Gives write access back, so the temporary folder can still be removed when the test
        // ends.
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        return threw;
    }
    // Others may list and enter the folder but not write into it. Root ignores these bits, so only
    // the child running as nobody meets the denial.
    QFile::setPermissions(
        folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther);
    // The child's exit code carries the result: 0 when write() threw.
    return OtherUser::runAsNobody([&attempt] { return attempt() ? 0 : 1; }) == 0;
}

TEST_F(IniStoreTest, FailedWriteKeepsTheOldFile)
{
    const QByteArray old = "[Connection]\nUserName=alice\n";
    writeFile(old);
    // Others may read the file but not write it.
    ASSERT_TRUE(QFile::setPermissions(path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther));
    IniStore store(path());
    store.writeString(QStringLiteral("Connection"), QStringLiteral("UserName"), QStringLiteral("bob"));

    EXPECT_TRUE(threwWithoutWriteAccess(dir.path(), [&store] { store.updateFile(); }));
    // The old content survives the failed write untouched.
    EXPECT_EQ(readFile(), old);
    // Only vigilo.ini is left, so the failed write left no other file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System).size(), 1);
}

// Two users share the file: an administrator's file that the server (another user) reads must
// keep its owner and bits when the client rewrites it; a new file holds credentials: owner only.
TEST_F(IniStoreTest, RewriteKeepsOwnerAndPermissionBitsNewFileIsOwnerOnly)
{
    IniStore fresh(path());
    fresh.writeString(QStringLiteral("Connection"), QStringLiteral("UserName"), QStringLiteral("alice"));
    fresh.updateFile();
    const QByteArray file = QFile::encodeName(path());
    struct stat created {
    };
    ASSERT_EQ(::stat(file.constData(), &created), 0);
    // Masking with 07777 also keeps the set-id and sticky bits, so the mode must be exactly 0600.
    EXPECT_EQ(created.st_mode & 07777, 0600u);

    // Giving the file to another user needs chown rights, which only root has here.
    if (!OtherUser::canSwitch())
        GTEST_SKIP() << "needs root to give the file to another user";
    // The file now belongs to nobody and anyone may read it. The folder stays root's, so root is
    // the one that writes the replacement.
    ASSERT_EQ(::chown(file.constData(), OtherUser::NobodyId, OtherUser::NobodyId), 0);
    ASSERT_EQ(::chmod(file.constData(), 0644), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0755), 0);

    IniStore store(path());
    store.writeString(QStringLiteral("Connection"), QStringLiteral("UserName"), QStringLiteral("bob"));
    store.updateFile();

    struct stat after {
    };
    ASSERT_EQ(::stat(file.constData(), &after), 0);
    // Root rewrote the file, yet its owner, group and mode are those of the old file, not root and
    // 0600.
    EXPECT_EQ(after.st_uid, OtherUser::NobodyId);
    EXPECT_EQ(after.st_gid, OtherUser::NobodyId);
    EXPECT_EQ(after.st_mode & 07777, 0644u);
    // The other user still reads what was written.
    const QString settings = path();
    // A child running as nobody loads the rewritten file; exit code 0 means it read bob.
    EXPECT_EQ(OtherUser::runAsNobody([&settings] {
        const IniStore other(settings);
        return other.readString(QStringLiteral("Connection"), QStringLiteral("UserName"), QString())
                == QStringLiteral("bob")
            ? 0
            : 1;
    }),
        0);
}

// A file that exists but cannot be read is no empty file: nothing is written over it.
TEST_F(IniStoreTest, UnreadableFileIsAnErrorAndNeverWrittenOver)
{
    const QByteArray old = "[Connection]\nConnectionString=1234\nUserName=alice\n";
    writeFile(old);
    const QString settings = path();
    // Runs either in this process or in a child as nobody. It returns 0 when the load reported an
    // error and updateFile() threw naming the file. It returns 1 when the file loaded, 2 when the
    // error lacked the path, and 3 when the write went through.
    const auto rewriteUnreadable = [&settings] {
        IniStore store(settings);
        if (store.loadError().isEmpty())
            return 1;
        store.writeString(QStringLiteral("preferences"), QStringLiteral("Width"), QStringLiteral("100"));
        try {
            store.updateFile();
        } catch (const IniStoreError& error) {
            return QString::fromUtf8(error.what()).contains(settings) ? 0 : 2;
        }
        return 3;
    };
    if (OtherUser::canSwitch()) {
        // Owned by root with mode 0600, the file exists but nobody cannot read it.
        ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0600), 0);
        // Anyone could create a file in this folder. The refusal must therefore come from the
        // failed load, not from missing write access.
        ASSERT_EQ(::chmod(QFile::encodeName(dir.path()).constData(), 0777), 0); // nobody may write here
        EXPECT_EQ(OtherUser::runAsNobody(rewriteUnreadable), 0);
    } else {
        // Write-only for the owner: the file exists but cannot be read. Mode 0600 is given back
        // afterwards, so the test can read and remove the file.
        ASSERT_EQ(::chmod(QFile::encodeName(settings).constData(), 0200), 0);
        EXPECT_EQ(rewriteUnreadable(), 0);
        ::chmod(QFile::encodeName(settings).constData(), 0600);
    }
    // Either way the attempt ran, the file on disk still holds its first text.
    EXPECT_EQ(readFile(), old);
}

} // namespace
