/*
 * Tests TAppIni, which takes its settings file from the command line, runs a start step and a
 * start event after its owner window is shown, and writes the settings back when it is destroyed.
 * It also asks a handler before the window may close and shows the start-up screen, the about box
 * and the help-file dialog. RecordingAppIni logs "step" before the real StartUp and records
 * runProgram calls instead of starting programs. The fixture sends language files to a temporary
 * folder, gives each test an owner widget and a settings path with a space in it, and meets modal
 * dialogs through whenModal callbacks and message boxes through MessageBoxRecorder.
 */
#include "framework/app/TAppIni.h"

#include "settings/IniStore.h"
#include "platform/machine/MachineIdentity.h"
#include "tests/support/MessageBoxRecorder.h"
#include "framework/app/TApplication.h"
#include "framework/app/TLangFiler.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Screenshot.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/SettingsFile.h"
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace
{

// Records the start step and the programs it would start, instead of starting them.
class RecordingAppIni : public TAppIni
{
public:
    // The log is held by reference, so it must outlive the object.
    RecordingAppIni(QWidget* owner, const QStringList& arguments, QStringList& log)
        : TAppIni(owner, arguments)
        , FLog(log)
    {
    }
    // Each runProgram call, as program and parameters, in call order.
    QList<QPair<QString, QString>> Programs;

protected:
    void StartUp() override
    {
        FLog.append(u"step"_s);
        TAppIni::StartUp();
    }
    void runProgram(const QString& program, const QString& parameters) override
    {
        // Recording instead of starting means a click on the about box opens nothing during a
        // test.
        Programs.append({program, parameters});
    }

private:
    QStringList& FLog;
};

class AppIniTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // Keeps the application from quitting when a test closes its last visible window.
        QApplication::setQuitOnLastWindowClosed(false);
        // Language files go to the temporary folder, so any file a test writes is removed with
        // that folder.
        LangFiler().setFilePrefix(dir.filePath(u"L_vigilo."_s));
        LangFiler().reset();
        // The help file is static state shared by all tests; clearing it keeps one test's value
        // out of the next.
        TApplication::setHelpFile(QString());
        iniPath = dir.filePath(u"my settings.ini"_s);
        owner = std::make_unique<QWidget>();
        owner->setObjectName("Form1");
    }
    void TearDown() override
    {
        // The owner is destroyed before the language prefix is reset, so anything written during
        // its destruction still lands in the temporary folder.
        owner.reset();
        LangFiler().setFilePrefix(QString());
        LangFiler().reset();
    }

    RecordingAppIni* makeAppIni(QStringList arguments = {})
    {
        if (arguments.isEmpty())
            arguments = QStringList {u"-x"_s, u"/IniFile"_s, iniPath};
        return new RecordingAppIni(owner.get(), arguments, log);
    }
    void writeIni(const QByteArray& text) { SettingsFile::write(iniPath, text); }
    QString readIni() const
    {
        QFile file(iniPath);
        return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
    }

    QTemporaryDir dir;
    QString iniPath;
    std::unique_ptr<QWidget> owner;
    QStringList log;
    MessageBoxRecorder boxes;
};

TEST(AppIniSettingsPath, FromTheCommandLineOrBesideTheProgram)
{
    const struct {
        QStringList arguments;
        const char* program;
        const char* path;
    } cases[] = {
        {{u"/IniFile"_s, u"a.ini"_s}, "/opt/v/vigilo", "a.ini"},
        {{u"-x"_s, u"/inifile"_s, u"/tmp/my settings.ini"_s, u"/IniFile"_s, u"other.ini"_s}, "/opt/v/vigilo",
            "/tmp/my settings.ini"},
        {{u"/INIFILE"_s}, "/opt/v/vigilo", ""}, // last argument: no file at all
        {{}, "/opt/v/vigilo", "/opt/v/vigilo.ini"},
        {{u"IniFile"_s, u"x"_s}, "/opt/v/vigilo.exe", "/opt/v/vigilo.ini"},
    };
    // /IniFile matches in any letter case and takes the next argument, and the first match wins.
    // As the last argument it gives an empty path. Without it, the program path with its suffix
    // replaced or added as .ini is used, and "IniFile" without a slash does not count.
    for (const auto& c : cases)
        EXPECT_EQ(
            TAppIni::settingsPath(c.arguments, QString::fromLatin1(c.program)), QString::fromLatin1(c.path))
            << c.arguments.join(u' ').toStdString();
}

TEST_F(AppIniTest, StartStepThenStartEventOnceTheWindowIsShown)
{
    RecordingAppIni* appIni = makeAppIni();
    int starts = 0;
    appIni->OnStart = [&](QObject* sender) {
        EXPECT_EQ(sender, appIni);
        log.append(u"start"_s);
        ++starts;
        // The start-up screen is up when the program starts.
        EXPECT_TRUE(appIni->currentForm() && appIni->currentForm()->isVisible());
    };
    // Loaded is called twice, yet the step and the event each run once, and only after the window
    // is shown.
    appIni->Loaded();
    appIni->Loaded();
    EXPECT_TRUE(log.isEmpty()); // posted, not sent

    owner->show();
    // qWaitFor spins the event loop for up to five seconds until the posted start has run.
    ASSERT_TRUE(QTest::qWaitFor([&] { return starts > 0; }, 5000));
    QTest::qWait(50); // proves that nothing happens: no second start follows
    EXPECT_EQ(log, QStringList({u"step"_s, u"start"_s}));
    EXPECT_EQ(starts, 1);

    QWidget* splash = appIni->currentForm();
    ASSERT_NE(splash, nullptr);
    EXPECT_EQ(splash->size(), QSize(400, 100));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::FramelessWindowHint));
    EXPECT_TRUE(splash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
    saveScreenshot(splash, u"framework-startup-screen.png"_s);

    appIni->ShowAbout(); // the start-up screen is still up: nothing happens
    EXPECT_EQ(appIni->currentForm(), splash);
    EXPECT_TRUE(boxes.requests().isEmpty());

    // It goes by itself after its two seconds.
    EXPECT_TRUE(QTest::qWaitFor([&] { return appIni->currentForm() == nullptr; }, 5000));

    // Without an explicit call, the first showing of the window reads the settings.
    QWidget other;
    QStringList otherLog;
    auto* second = new RecordingAppIni(&other, {u"/IniFile"_s}, otherLog);
    EXPECT_FALSE(second->started());
    other.show();
    // Showing the window alone, without Loaded, is enough to mark the settings read.
    EXPECT_TRUE(second->started());
}

TEST_F(AppIniTest, WritesTheSettingsBackByItsRules)
{
    writeIni("; written by hand\n"
             "[Connection]\n"
             "ConnectionString=abc\n"
             "RCT=1\n"
             "HelpFile=C:\\Help\\vigilo.hlp\n"
             "Language=de\n"
             "HDS=bogus\n"
             "\n"
             "[preferences]\n"
             "; widths\n"
             "IPAddressWidth=99\n");
    RecordingAppIni* appIni = makeAppIni();
    // With UseLanguage off, the Language entry is written back as it was read and no language file
    // is made.
    appIni->UseLanguage = false;
    appIni->Loaded();
    // Backslashes in HelpFile are read as forward slashes.
    EXPECT_EQ(TApplication::helpFile(), u"C:/Help/vigilo.hlp"_s);
    // RCT=1 turns plain credentials on, and the entry is dropped on write-back.
    EXPECT_TRUE(appIni->plainCredentials());
    appIni->IniFile().writeInteger(u"preferences"_s, u"DeviceNameWidth"_s, 150);
    // Destroying the owner triggers the write-back.
    owner.reset();

    const QString text = readIni();
    // Comments written by hand are not kept.
    EXPECT_FALSE(text.contains(u';')) << text.toStdString();
    EXPECT_FALSE(text.contains(u"RCT"_s));
    // HDS is written anew from MachineIdentity, replacing the value that was read.
    EXPECT_TRUE(text.contains(u"HDS="_s + MachineIdentity() + u"\n"_s));
    EXPECT_FALSE(text.contains(u"bogus"_s));
    // On writing, slashes are turned back into backslashes.
    EXPECT_TRUE(text.contains(u"HelpFile=C:\\Help\\vigilo.hlp\n"_s));
    EXPECT_TRUE(text.contains(u"Language=de\n"_s)); // translation off: left as it was
    EXPECT_TRUE(text.contains(u"ConnectionString=abc\n"_s));
    // A new key is appended after the keys already in its section.
    EXPECT_TRUE(text.contains(u"IPAddressWidth=99\nDeviceNameWidth=150\n"_s));
    EXPECT_TRUE(QDir(dir.path()).entryList({u"L_*"_s}).isEmpty()); // no language file either
    EXPECT_TRUE(boxes.requests().isEmpty());
}

TEST_F(AppIniTest, WithTranslationOnTheLanguageInUseAndItsFileAreWritten)
{
    writeIni("[Connection]\nLanguage=de\n");
    RecordingAppIni* appIni = makeAppIni();
    appIni->DefaultHelpFile = u"vigilo.hlp"_s;
    appIni->Loaded();
    EXPECT_EQ(TApplication::helpFile(), u"vigilo.hlp"_s); // absent: the default help file
    EXPECT_EQ(LangFiler().languageCode(), u"us"_s); // no file for de
    TApplication::setHelpFile(u"/opt/help/other.hlp"_s);
    owner.reset();

    const QString text = readIni();
    // The language actually in use, us, replaces the de that was asked for.
    EXPECT_TRUE(text.contains(u"Language=us\n"_s)) << text.toStdString();
    // The help file set later is the one written, with backslashes.
    EXPECT_TRUE(text.contains(u"HelpFile=\\opt\\help\\other.hlp\n"_s));
    QFile language(dir.filePath(u"L_vigilo.us"_s));
    ASSERT_TRUE(language.open(QIODevice::ReadOnly));
    // The language file uses CRLF line ends; only its first two entries are checked.
    EXPECT_TRUE(language.readAll().startsWith("CommonStr.About=About\r\nCommonStr.Add=Add\r\n"));
}

TEST_F(AppIniTest, NothingIsWrittenWithoutAPathOrBeforeTheSettingsWereRead)
{
    writeIni("[Connection]\nRCT=1\n");
    const QString before = readIni();

    // "/IniFile" as the last argument: no settings file at all.
    RecordingAppIni* noFile = makeAppIni({u"/IniFile"_s});
    // With /IniFile as the last argument the file name is empty, and Loaded then writes nothing.
    EXPECT_TRUE(noFile->IniFile().fileName().isEmpty());
    noFile->Loaded();
    delete noFile;

    // Destroyed before its settings were read: the file stays as it is.
    delete makeAppIni();
    EXPECT_EQ(readIni(), before);
    EXPECT_TRUE(boxes.requests().isEmpty());
}

TEST_F(AppIniTest, TheTerminateAnswerKeepsTheWindowOpen)
{
    RecordingAppIni* appIni = makeAppIni();
    bool answer = false;
    int asked = 0;
    // canTerminate arrives true; the handler's answer decides whether close is accepted.
    appIni->OnTerminate = [&](QObject* sender, bool& canTerminate) {
        EXPECT_EQ(sender, appIni);
        EXPECT_TRUE(canTerminate);
        canTerminate = answer;
        ++asked;
    };
    owner->show();
    // Showing the owner registers this object as the one the application asks.
    EXPECT_EQ(TAppIni::registered(), appIni);
    // close answers false when the handler refuses, and the window stays visible.
    EXPECT_FALSE(owner->close());
    EXPECT_TRUE(owner->isVisible());
    answer = true;
    EXPECT_TRUE(owner->close());
    EXPECT_FALSE(owner->isVisible());
    EXPECT_EQ(asked, 2);

    delete appIni;
    // After deletion nothing is registered, and the application may terminate.
    EXPECT_EQ(TAppIni::registered(), nullptr);
    EXPECT_TRUE(TAppIni::applicationMayTerminate());
}

TEST_F(AppIniTest, AboutBoxClosesByItsButtonOrOpensTheHomePageOnAClick)
{
    RecordingAppIni* appIni = makeAppIni();
    appIni->AboutText = u"Version 1.10"_s;
    // The caption and the home page come from the language filer, so translated values are what
    // the box shows.
    LangFiler().setValue(u"CommonStr.Close"_s, u"Schließen"_s);
    LangFiler().setValue(u"CommonStr.HomePage"_s, u"http://localhost/home"_s);

    QString caption;
    QRect place;
    whenModal([&](QWidget* about) {
        auto* close = about->findChild<QPushButton*>(u"CloseButton"_s);
        caption = close->text();
        place = close->geometry();
        EXPECT_EQ(appIni->currentForm(), about);
        QTest::mouseClick(close, Qt::LeftButton);
    });
    appIni->ShowAbout();
    EXPECT_EQ(caption, u"Schließen"_s);
    EXPECT_EQ(place, QRect(323, 73, 75, 25)); // 2 pixels from the right and bottom edges
    EXPECT_TRUE(appIni->Programs.isEmpty());
    EXPECT_EQ(appIni->currentForm(), nullptr);

    whenModal([&](QWidget* about) {
        saveScreenshot(about, u"framework-about-box.png"_s);
        // A click on the box away from its button opens the home page through runProgram.
        QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(40, 40));
    });
    appIni->ShowAbout();
    ASSERT_EQ(appIni->Programs.size(), 1);
    EXPECT_EQ(appIni->Programs.first(), qMakePair(u"iexplore"_s, u"http://localhost/home"_s));

    // Without a home page a click only closes the box.
    LangFiler().setValue(u"CommonStr.HomePage"_s, u""_s);
    whenModal([](QWidget* about) { QTest::mouseClick(about, Qt::LeftButton, {}, QPoint(40, 40)); });
    appIni->ShowAbout();
    // Still one entry: with an empty home page no program was recorded.
    EXPECT_EQ(appIni->Programs.size(), 1);
}

TEST_F(AppIniTest, SelectHelpFileListsTheFolderInLowerCase)
{
    QDir folder(dir.path());
    ASSERT_TRUE(folder.mkdir(u"program"_s));
    ASSERT_TRUE(folder.cd(u"program"_s));
    for (const QString& name : {u"b.hlp"_s, u"HELP.HLP"_s, u"notes.txt"_s})
        QFile(folder.filePath(name)).open(QIODevice::WriteOnly);
    // A folder named like a help file is left out, because only files are listed.
    ASSERT_TRUE(folder.mkdir(u"folder.hlp"_s));
    // Unsorted keeps the folder's own listing order, which is the order the dialog's list is
    // compared against.
    const QStringList found = folder.entryList({u"*.hlp"_s}, QDir::Files, QDir::Unsorted);
    ASSERT_EQ(found.size(), 2);

    RecordingAppIni* appIni = makeAppIni();
    appIni->ProgramFolder = folder.path();
    TApplication::setHelpFile(u"before.hlp"_s);

    QStringList items;
    whenModal([&](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), u"Select Helpfile"_s);
        EXPECT_EQ(dialog->size(), QSize(240, 116));
        auto* combo = dialog->findChild<QComboBox*>(u"FileCombo"_s);
        for (int i = 0; i < combo->count(); ++i)
            items.append(combo->itemText(i));
        EXPECT_EQ(combo->currentIndex(), 0);
        saveScreenshot(dialog, u"framework-help-file-dialog.png"_s);
        dialog->findChild<QPushButton*>(u"CancelButton"_s)->click();
    });
    appIni->SelectHelpFile();
    // The list shows each name lowercased, in the folder's order.
    EXPECT_EQ(items, QStringList({found.at(0).toLower(), found.at(1).toLower()}));
    // Cancel leaves the help file as it was.
    EXPECT_EQ(TApplication::helpFile(), u"before.hlp"_s);
    // The dialog's translation node ran while it was shown.
    EXPECT_EQ(LangFiler().Value(u"HelpFileDialog.InfoLabel.Caption"_s), u"Select a helpfile"_s);

    whenModal([](QWidget* dialog) { dialog->findChild<QPushButton*>(u"OKButton"_s)->click(); });
    appIni->SelectHelpFile();
    // The file keeps its real name, so that it opens.
    EXPECT_EQ(TApplication::helpFile(), folder.path() + u'/' + found.at(0));

    // No help file there: OK gives the bare folder, which the help viewer then reports.
    ASSERT_TRUE(QDir(dir.path()).mkdir(u"empty"_s));
    appIni->ProgramFolder = dir.filePath(u"empty"_s);
    whenModal([](QWidget* dialog) { dialog->findChild<QPushButton*>(u"OKButton"_s)->click(); });
    appIni->SelectHelpFile();
    // With no help file present, OK yields the folder path with a trailing slash.
    EXPECT_EQ(TApplication::helpFile(), dir.filePath(u"empty"_s) + u"/"_s);
}

TEST(AppIniEnvironment, UserNameFromTheFirstVariableSet)
{
    ScopedEnv variables[]
        = {ScopedEnv("NWUsername"), ScopedEnv("Username"), ScopedEnv("USERNAME"), ScopedEnv("USER")};
    const struct {
        const char* values[4];
        const char* expected;
    } cases[] = {
        {{"nw", "mixed", "upper", "user"}, "nw"},
        {{"", "mixed", "upper", "user"}, "mixed"},
        {{"", "", "upper", "user"}, "upper"},
        {{"", "", "", "user"}, "user"},
        {{"", "", "", ""}, ""},
    };
    for (const auto& c : cases) {
        for (int i = 0; i < 4; ++i)
            variables[i].set(c.values[i]);
        // The first non-empty variable in the order NWUsername, Username, USERNAME, USER wins; an
        // empty value counts as unset, and when all are empty the name is empty.
        EXPECT_EQ(TAppIni::EnvironmentUserName(), QString::fromLatin1(c.expected));
    }
}

TEST(AppIniPicture, DefaultPictureIsFramedWhiteWithTheTitleInNavy)
{
    const QImage picture = TAppIni::defaultPicture(u"Vigilo"_s).toImage();
    ASSERT_EQ(picture.size(), QSize(400, 100));
    // A black one-pixel frame at the corners, with white just inside it.
    EXPECT_EQ(picture.pixelColor(0, 0), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(399, 99), QColor(Qt::black));
    EXPECT_EQ(picture.pixelColor(1, 1), QColor(Qt::white));
    EXPECT_EQ(picture.pixelColor(300, 80), QColor(Qt::white));
    // The title, anti-aliased: navy strokes in the top left corner only.
    int navy = 0;
    int inked = 0;
    // Scans only the inside of the frame.
    for (int y = 1; y < 99; ++y) {
        for (int x = 1; x < 399; ++x) {
            const QColor pixel = picture.pixelColor(x, y);
            navy += pixel == QColor(0, 0, 128);
            if (pixel != QColor(Qt::white)) {
                ++inked;
                // All ink stays within x 10 to 119 and y 10 to 39, and blending navy with white
                // keeps blue at least as high as red.
                EXPECT_TRUE(x >= 10 && y >= 10 && x < 120 && y < 40) << x << "," << y;
                EXPECT_GE(pixel.blue(), pixel.red());
            }
        }
    }
    // Some pixels must be pure navy (0, 0, 128), not only blended ones.
    EXPECT_GT(navy, 5);
    EXPECT_GT(inked, 50);
}

} // namespace
