#include "framework/app/ShortCutText.h"
#include "framework/app/TLangFiler.h"
#include "tests/support/OtherUser.h"
#include "tests/support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace Qt::StringLiterals;

namespace
{

class LangFilerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        LangFiler().setFilePrefix(dir.filePath(QStringLiteral("L_vigilo.")));
        LangFiler().reset();
    }
    void TearDown() override
    {
        LangFiler().setFilePrefix(QString());
        LangFiler().reset();
    }

    void writeFile(const QString& code, const QByteArray& bytes)
    {
        QFile file(dir.filePath(QStringLiteral("L_vigilo.") + code));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
    }
    QByteArray readFile(const QString& code)
    {
        QFile file(dir.filePath(QStringLiteral("L_vigilo.") + code));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    QTemporaryDir dir;
};

TEST_F(LangFilerTest, BuiltInWordsAndDefaults)
{
    EXPECT_EQ(LangFiler().languageCode(), u"us"_s);
    EXPECT_EQ(LangFiler().CommonText(u"Close"_s), u"Close"_s);
    EXPECT_EQ(LangFiler().CommonText(u"SaveFirst"_s), u"Save %s First?"_s);
    EXPECT_EQ(LangFiler().CommonText(u"Unknown"_s), u""_s);
    EXPECT_EQ(LangFiler().strings().size(), 12); // the home page is empty and so not stored

    EXPECT_EQ(LangText(u"StartUpDialog.Normal"_s, u"Normal"_s), u"Normal"_s);
    EXPECT_EQ(LangFiler().Value(u"startupdialog.normal"_s), u"Normal"_s);
    LangFiler().setValue(u"StartUpDialog.Normal"_s, u"Klein"_s);
    EXPECT_EQ(LangText(u"StartUpDialog.Normal"_s, u"Normal"_s), u"Klein"_s);
    // An empty default stores nothing; an empty value removes the entry.
    EXPECT_EQ(LangFiler().TextOrDefault(u"Nothing.Here"_s, u""_s), u""_s);
    EXPECT_TRUE(LangFiler().strings().filter(u"Nothing.Here"_s).isEmpty());
    LangFiler().setValue(u"STARTUPDIALOG.NORMAL"_s, u""_s);
    EXPECT_EQ(LangFiler().Value(u"StartUpDialog.Normal"_s), u""_s);
}

TEST_F(LangFilerTest, ReadsTheFileByItsRules)
{
    writeFile(u"de"_s,
        "CommonStr.Cancel=Abbrechen\r\n"
        "commonstr.cancel=Second\n"
        "CommonStr.OK=\r"
        "Form.Label.Caption=a=b\r\n"
        "a line without equals\n"
        "\n"
        "Form.Edit .Hint= x \r\n"
        "Form.Close.Caption=Schlie\xc3\x9f"
        "en\r\n");
    LangFiler().SetLanguage(u"de"_s);

    EXPECT_EQ(LangFiler().languageCode(), u"de"_s);
    const struct {
        const char* name;
        QString value;
    } cases[] = {
        {"commonstr.cancel", u"Abbrechen"_s}, // case does not count, first line wins
        {"CommonStr.OK", u"OK"_s}, // empty in the file: built-in value added
        {"Form.Label.Caption", u"a=b"_s}, // value may hold "="
        {"Form.Edit .Hint", u" x "_s}, // blanks belong to name and value
        {"Form.Edit.Hint", u""_s}, //
        {"a line without equals", u""_s}, // never found
        {"Form.Close.Caption", u"Schließen"_s}, // UTF-8
        {"CommonStr.Close", u"Close"_s}, // missing built-in added
    };
    for (const auto& c : cases)
        EXPECT_EQ(LangFiler().Value(QString::fromLatin1(c.name)), c.value) << c.name;
    EXPECT_TRUE(LangFiler().strings().contains(u"a line without equals"_s));
}

TEST_F(LangFilerTest, FallsBackToUsAndToBuiltIns)
{
    writeFile(u"us"_s, "Form.Label.Caption=From us\r\n");
    writeFile(u"eng"_s, "Form.Label.Caption=From eng\r\n");
    const struct {
        const char* code;
        const char* used;
        const char* caption;
    } cases[] = {
        {"de", "us", "From us"}, // no file for de
        {"english", "eng", "From eng"}, // first three characters
        {"../", "us", "From us"}, // a code never leaves the folder
        {"", "us", "From us"},
    };
    for (const auto& c : cases) {
        LangFiler().SetLanguage(QString::fromLatin1(c.code));
        EXPECT_EQ(LangFiler().languageCode(), QString::fromLatin1(c.used)) << c.code;
        EXPECT_EQ(LangFiler().Value(u"Form.Label.Caption"_s), QString::fromLatin1(c.caption)) << c.code;
        EXPECT_EQ(LangFiler().CommonText(u"OK"_s), u"OK"_s) << c.code;
    }

    QFile::remove(dir.filePath(u"L_vigilo.us"_s));
    LangFiler().SetLanguage(u"de"_s);
    EXPECT_EQ(LangFiler().languageCode(), u"us"_s);
    EXPECT_EQ(LangFiler().Value(u"Form.Label.Caption"_s), u""_s);
    EXPECT_EQ(LangFiler().strings().size(), 12);
}

TEST_F(LangFilerTest, UnreadableOrForeignFilesNeverStopTheProgram)
{
    // A folder in place of the file cannot be read: reported to the caller (the settings component
    // shows it and goes on), and the built-in words remain.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"L_vigilo.fr"_s));
    EXPECT_THROW(LangFiler().SetLanguage(u"fr"_s), ELangFileError);
    EXPECT_EQ(LangFiler().CommonText(u"Cancel"_s), u"Cancel"_s);

    // A file of the old single-byte code page still reads.
    writeFile(u"nl"_s,
        "CommonStr.Close=Schlie\xdf"
        "en\r\n");
    LangFiler().SetLanguage(u"nl"_s);
    EXPECT_EQ(LangFiler().CommonText(u"Close"_s), u"Schließen"_s);
}

TEST_F(LangFilerTest, SaveWritesEverythingSortedAndReadsBackUnchanged)
{
    writeFile(u"de"_s,
        "zeta=last\r\nAlpha=first\r\nno equals\r\nForm.Close.Caption=Schlie\xc3\x9f"
        "en\r\n");
    LangFiler().SetLanguage(u"de"_s);
    LangFiler().setValue(u"Form.Label.Caption"_s, u"two\nlines"_s); // no line breaks in a value
    LangFiler().SaveLanguage();

    const QByteArray bytes = readFile(u"de"_s);
    const QList<QByteArray> lines = bytes.split('\n');
    ASSERT_TRUE(bytes.endsWith("\r\n"));
    EXPECT_EQ(lines.first(), "Alpha=first\r");
    EXPECT_EQ(lines.at(lines.size() - 2), "zeta=last\r");
    EXPECT_TRUE(bytes.contains("CommonStr.Cancel=Cancel\r\nCommonStr.Clear=Clear\r\n"));
    EXPECT_TRUE(bytes.contains("Form.Label.Caption=two lines\r\n"));
    EXPECT_TRUE(bytes.contains("no equals\r\n"));

    const QStringList saved = LangFiler().strings();
    LangFiler().reset();
    LangFiler().SetLanguage(u"de"_s);
    QStringList sortedBefore = saved;
    sortedBefore.sort(Qt::CaseInsensitive);
    QStringList reread = LangFiler().strings();
    reread.sort(Qt::CaseInsensitive);
    EXPECT_EQ(reread, sortedBefore);
}

TEST_F(LangFilerTest, FailedWriteThrowsAndKeepsWhatIsThere)
{
    // The file's place is taken by a folder: the write fails with the path in its message.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"L_vigilo.us"_s));
    ASSERT_TRUE(QFile(dir.filePath(u"L_vigilo.us/keep"_s)).open(QIODevice::WriteOnly));
    try {
        LangFiler().SaveLanguage();
        FAIL() << "no error";
    } catch (const ELangFileError& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(dir.filePath(u"L_vigilo.us"_s)));
    }
    EXPECT_TRUE(QFile::exists(dir.filePath(u"L_vigilo.us/keep"_s)));
}

// A language file that exists but cannot be read is reported, the program goes on with the built-in
// words, and the file is never written over with them.
TEST_F(LangFilerTest, UnreadableFileIsReportedAndNeverWrittenOver)
{
    const QByteArray translated = "CommonStr.OK=Gut\r\nForm.Label.Caption=Hallo\r\n";
    writeFile(QStringLiteral("de"), translated);
    const QString path = dir.filePath(QStringLiteral("L_vigilo.de"));
    const auto loadAndSave = [&path] {
        int result = 0;
        try {
            LangFiler().SetLanguage(QStringLiteral("de"));
            result |= 1; // no error reported
        } catch (const ELangFileError& error) {
            if (!QString::fromUtf8(error.what()).contains(path))
                result |= 2;
        }
        if (LangFiler().CommonText(QStringLiteral("OK")) != u"OK")
            result |= 4; // built-in words missing
        try {
            LangFiler().SaveLanguage();
            result |= 8; // written over
        } catch (const ELangFileError&) {
        }
        return result;
    };
    if (OtherUser::canSwitch()) {
        ASSERT_TRUE(QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner));
        ASSERT_TRUE(QFile::setPermissions(dir.path(), QFileDevice::Permissions(0x7777)));
        EXPECT_EQ(OtherUser::runAsNobody(loadAndSave), 0);
    } else {
        ASSERT_TRUE(QFile::setPermissions(path, QFile::WriteOwner));
        EXPECT_EQ(loadAndSave(), 0);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    }
    EXPECT_EQ(readFile(QStringLiteral("de")), translated);
}

// The refusal lasts only while the file cannot be read: once it reads again, it is saved again.
TEST_F(LangFilerTest, FileReadableAgainIsWrittenAgain)
{
    const QString path = dir.filePath(QStringLiteral("L_vigilo.de"));
    // A folder in the file's place cannot be read, whoever runs the test.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("L_vigilo.de")));
    EXPECT_THROW(LangFiler().SetLanguage(QStringLiteral("de")), ELangFileError);
    EXPECT_THROW(LangFiler().SaveLanguage(), ELangFileError);

    ASSERT_TRUE(QDir(path).removeRecursively());
    writeFile(QStringLiteral("de"), "Form.Label.Caption=Hallo\r\n");
    LangFiler().SetLanguage(QStringLiteral("de"));
    LangFiler().setValue(QStringLiteral("Form.Label.Caption"), QStringLiteral("Servus"));
    EXPECT_NO_THROW(LangFiler().SaveLanguage());
    EXPECT_TRUE(readFile(QStringLiteral("de")).contains("Form.Label.Caption=Servus"));
}

TEST(ShortCutText, WritesAndReadsTheFileNotation)
{
    const struct {
        QKeySequence key;
        const char* text;
    } cases[] = {
        {QKeySequence(Qt::CTRL | Qt::Key_F), "Ctrl+F"},
        {QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::ALT | Qt::Key_Delete), "Shift+Ctrl+Alt+Del"},
        {QKeySequence(Qt::Key_F12), "F12"},
        {QKeySequence(Qt::CTRL | Qt::Key_7), "Ctrl+7"},
        {QKeySequence(Qt::Key_Backspace), "BkSp"},
        {QKeySequence(Qt::ALT | Qt::Key_PageDown), "Alt+PgDn"},
        {QKeySequence(Qt::Key_Return), "Enter"},
        {QKeySequence(Qt::Key_Insert), "Ins"},
        {QKeySequence(), ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shortCutToText(c.key), QString::fromLatin1(c.text));
        EXPECT_EQ(textToShortCut(QString::fromLatin1(c.text)), c.key) << c.text;
    }
    // Keys outside the list read back to themselves; reading ignores case.
    for (const QKeySequence& key : {QKeySequence(Qt::CTRL | Qt::Key_Plus), QKeySequence(Qt::Key_Enter),
             QKeySequence(Qt::SHIFT | Qt::Key_Comma), QKeySequence(Qt::Key_F24)})
        EXPECT_EQ(textToShortCut(shortCutToText(key)), key) << shortCutToText(key).toStdString();
    EXPECT_EQ(textToShortCut(u"ctrl+f"_s), QKeySequence(Qt::CTRL | Qt::Key_F));
    for (const char* bad : {"Ctrl+", "Ctrl+Foo", "F99", "F0", "Hyper+A", "A+B"})
        EXPECT_TRUE(textToShortCut(QString::fromLatin1(bad)).isEmpty()) << bad;
}

} // namespace
