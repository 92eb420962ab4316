/*
 * Runs the logon component TDbAppIni through whole client runs, each on its own settings file and
 * inventory. The fixture builds an owner window holding a connection and its TADOLink and writes
 * the Connection section. start() then creates the component on that file and calls Loaded().
 * Logon, dialogs and the start-up screen all happen while QTest::qWaitFor spins the event loop,
 * and ModalDriver answers each modal dialog in turn. endRun() deletes the component, which writes
 * the settings back, so stored() reads the run's result from the file.
 */
#include "framework/db/TDbAppIni.h"

#include "settings/IniStore.h"
#include "platform/machine/MachineIdentity.h"
#include "settings/Scramble.h"
#include "tests/support/MessageBoxRecorder.h"
#include "framework/app/TLangFiler.h"
#include "framework/db/TADOLink.h"
#include "framework/db/TConnectionDialog.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "tests/support/MessageBoxRecorder.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempInventory.h"
#include "tests/support/WidgetDriving.h"

#include "tests/support/ScopedEnv.h"
#include "tests/support/SettingsFile.h"
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace
{

// Every key the tests write or read lives in this one section.
const QString Section = QStringLiteral("Connection");

// Long enough for a logon on a loaded machine.
constexpr int LogonMs = 20000;

// One run of a client: a window owning a connection, its link and the logon component, on a
// settings file and an inventory of the test's own.
class LogonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Dialogs and the start-up screen close during a test; without this, the last one closing
        // could quit the application.
        QApplication::setQuitOnLastWindowClosed(false);
        // Points the language store at files in the test's temporary directory and resets it.
        // TearDown clears the prefix and resets again so other tests see the default.
        LangFiler().setFilePrefix(dir.filePath(u"L_vigilo."_s));
        LangFiler().reset();
        iniPath = dir.filePath(u"vigilo.ini"_s);
        owner = std::make_unique<QWidget>();
        owner->setObjectName("Form1");
        // The connection and link are created with the owner and wired to each other here. The
        // component is attached later, in start().
        connection = new DbConnection(owner.get());
        link = new TADOLink(owner.get());
        link->setConnection(connection);
    }
    void TearDown() override
    {
        // The owner window is destroyed before the language store is reset.
        owner.reset();
        LangFiler().setFilePrefix(QString());
        LangFiler().reset();
    }

    // The inventory, with its string split into the string without credentials and the credentials
    // the logon passes (SQLite needs none; any will do).
    void prepare(DbEngine engine)
    {
        inventory = std::make_unique<TempInventory>(engine);
        ConnectionString cs(inventory->connectionString());
        // SQLite strings carry no User ID or Password, so these defaults fill in; the logon passes
        // them anyway.
        user = cs.value(u"User ID"_s, u"vigilo"_s);
        password = cs.value(u"Password"_s, u"not used by SQLite"_s);
        cs.remove(u"User ID"_s);
        cs.remove(u"Password"_s);
        // plain is the string with both credentials removed, which is the form the settings file
        // keeps. The credentials go under their own keys.
        plain = cs.toString();
    }

    void writeIni(const QList<QPair<QString, QString>>& keys)
    {
        QStringList lines;
        // Each pair becomes a key=value line in the Connection section.
        for (const auto& [key, value] : keys)
            lines << key + u'=' + value;
        SettingsFile::write(iniPath, SettingsFile::section(Section, lines));
    }

    void start()
    {
        // The second argument pair points the component at the test's settings file.
        appIni = new TDbAppIni(owner.get(), {u"/IniFile"_s, iniPath});
        appIni->UseLanguage = false;
        appIni->UseHelp = false;
        appIni->setConnection(link);
        // The handlers record the order of events, and tests compare it against whole lists.
        appIni->OnStart = [this](QObject*) { log.append(u"start"_s); };
        appIni->OnLogon = [this](QObject*) { log.append(u"logon"_s); };
        appIni->OnLogoff = [this](QObject*) { log.append(u"logoff"_s); };
        // Loaded() only starts the run; tests then use qWaitFor until the logon, or the dialog's
        // end, shows.
        appIni->Loaded();
    }
    // The end of the run: the component writes the settings file back.
    void endRun()
    {
        // Deleting the component writes the settings file back, so stored() is only meaningful
        // after this.
        delete appIni;
        appIni = nullptr;
    }
    int count(const QString& entry) const { return static_cast<int>(log.count(entry)); }
    QString stored(const QString& key) const
    {
        // <absent> marks a key the run did not write.
        return IniStore(iniPath).readString(Section, key, u"<absent>"_s);
    }

    QTemporaryDir dir;
    QString iniPath;
    std::unique_ptr<TempInventory> inventory;
    QString plain, user, password;
    std::unique_ptr<QWidget> owner;
    DbConnection* connection = nullptr;
    TADOLink* link = nullptr;
    TDbAppIni* appIni = nullptr;
    QStringList log;
    MessageBoxRecorder boxes;
};

class LogonEngineTest : public LogonTest, public ::testing::WithParamInterface<DbEngine>
{
protected:
    void SetUp() override
    {
        // Skips before the base SetUp, so no owner or inventory is built for an unavailable
        // engine.
        SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
        LogonTest::SetUp();
        prepare(GetParam());
    }
};

TEST_P(LogonEngineTest, StoredLogonOpensAtOnceBehindTheStartupScreen)
{
    // Stored credentials, SaveLogon, SkipPrompt and this machine's HDS together let the logon run
    // with no dialog. Only the start-up screen shows.
    writeIni({{u"ConnectionString"_s, ScrambleText(plain)}, {u"UserName"_s, user},
        {u"Password"_s, ScrambleText(password)}, {u"SaveLogon"_s, u"1"_s}, {u"SkipPrompt"_s, u"1"_s},
        {u"HDS"_s, MachineIdentity()}});
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(u"logon"_s) == 1; }, LogonMs))
        << boxes.texts().join(u'\n').toStdString();
    EXPECT_TRUE(link->IsConnected());
    EXPECT_EQ(link->UserName, user);
    ASSERT_NE(appIni->currentForm(), nullptr);
    EXPECT_EQ(appIni->currentForm()->objectName(), u"StartupScreen"_s);
    EXPECT_EQ(log, QStringList({u"start"_s, u"logon"_s}));
    // No message box appeared, so nothing failed along the way.
    EXPECT_TRUE(boxes.texts().isEmpty());
}

TEST_P(LogonEngineTest, TypedLogonIsUsedAndStored)
{
    writeIni({{u"ConnectionString"_s, ScrambleText(plain)}});
    ModalDriver driver;
    driver.expect(u"StartupDialog"_s, [&](QWidget* dialog) {
        // 230 is the dialog's normal height. Focus starts on the user name because none is stored.
        EXPECT_EQ(dialog->height(), 230);
        EXPECT_EQ(dialog->width(), 400);
        EXPECT_EQ(dialog->windowTitle(), u"Logon"_s);
        EXPECT_EQ(dialog->focusWidget()->objectName(), u"UserNameEdit"_s);
        EXPECT_FALSE(child<QWidget>(dialog, "SetupButton")->isVisible());
        // The spaces around the typed user name are trimmed, as link->UserName shows below.
        type(dialog, "UserNameEdit", u"  "_s + user + u" "_s);
        type(dialog, "PassWordEdit", password);
        child<QCheckBox>(dialog, "StoreLogonCheck")->setChecked(true);
        // Enter in the password box is the default button.
        QTest::keyClick(child<QLineEdit>(dialog, "PassWordEdit"), Qt::Key_Return);
    });
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(u"logon"_s) == 1; }, LogonMs))
        << boxes.texts().join(u'\n').toStdString();
    EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
    EXPECT_EQ(log, QStringList({u"start"_s, u"logon"_s})); // OnStart fires while the dialog is open
    EXPECT_EQ(link->UserName, user);
    endRun();
    // After the run, the typed logon is stored: the trimmed user name, the scrambled password,
    // SaveLogon and DoLogon set, SkipPrompt and NativeLogon cleared, and HDS set to this machine.
    EXPECT_EQ(stored(u"UserName"_s), user);
    EXPECT_NE(stored(u"Password"_s), password);
    EXPECT_EQ(UnscrambleText(stored(u"Password"_s)), password);
    EXPECT_EQ(stored(u"SaveLogon"_s), u"1"_s);
    EXPECT_EQ(stored(u"DoLogon"_s), u"1"_s);
    EXPECT_EQ(stored(u"SkipPrompt"_s), u"0"_s);
    EXPECT_EQ(stored(u"NativeLogon"_s), u"0"_s);
    EXPECT_EQ(UnscrambleText(stored(u"ConnectionString"_s)), plain);
    EXPECT_EQ(stored(u"HDS"_s), MachineIdentity());
}

TEST_P(LogonEngineTest, SingleSignOnTakesTheEnvironmentsUserName)
{
    // The environment's user replaces the stored user, so focus moves to the empty password box.
    const ScopedEnv environmentUser("NWUsername", user.toUtf8());
    writeIni({{u"ConnectionString"_s, ScrambleText(plain)}, {u"SingleSignOn"_s, u"1"_s},
        {u"UserName"_s, u"someone else"_s}, {u"HDS"_s, MachineIdentity()}});
    ModalDriver driver;
    driver.expect(u"StartupDialog"_s, [&](QWidget* dialog) {
        EXPECT_EQ(child<QLineEdit>(dialog, "UserNameEdit")->text(), user);
        EXPECT_EQ(child<QLineEdit>(dialog, "PassWordEdit")->text(), QString());
        EXPECT_EQ(dialog->focusWidget()->objectName(), u"PassWordEdit"_s);
        EXPECT_TRUE(child<QCheckBox>(dialog, "SingleSignonCheck")->isChecked());
        type(dialog, "PassWordEdit", password);
        click(dialog, "OKButton");
    });
    start();
    const bool loggedOn = QTest::qWaitFor([&] { return count(u"logon"_s) == 1; }, LogonMs);
    ASSERT_TRUE(loggedOn) << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(appIni->CurrentUserName(), user);
    endRun();
    EXPECT_EQ(stored(u"SingleSignOn"_s), u"1"_s);
    EXPECT_EQ(stored(u"Password"_s), u"<absent>"_s); // "Remember logon" was not ticked
}

// Each test above runs once for every engine TempInventory reports, and each run is named after
// its engine.
INSTANTIATE_TEST_SUITE_P(
    Engines, LogonEngineTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

TEST_F(LogonTest, AnotherMachinesIdentityDiscardsUserNameAndPassword)
{
    prepare(DbEngine::SQLite);
    const QString scrambled = ScrambleText(plain);
    writeIni({{u"ConnectionString"_s, scrambled}, {u"UserName"_s, u"bob"_s},
        {u"Password"_s, ScrambleText(u"secret"_s)}, {u"SaveLogon"_s, u"1"_s},
        {u"HDS"_s, MachineIdentity().toLower() + u"0"_s}});
    ModalDriver driver;
    driver.expect(u"StartupDialog"_s, [&](QWidget* dialog) {
        EXPECT_EQ(child<QLineEdit>(dialog, "UserNameEdit")->text(), QString());
        EXPECT_EQ(child<QLineEdit>(dialog, "PassWordEdit")->text(), QString());
        // Escape cancels the dialog without a logon.
        QTest::keyClick(child<QLineEdit>(dialog, "UserNameEdit"), Qt::Key_Escape);
    });
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.done() && !appIni->currentForm(); }, LogonMs));
    // Proves that nothing happens: a logon would have been posted by now.
    QTest::qWait(50);
    EXPECT_EQ(count(u"logon"_s), 0);
    EXPECT_FALSE(link->IsConnected());
    // The connection string is kept, because only the credentials are tied to the machine.
    EXPECT_EQ(link->ConnectionString, plain);
    endRun();
    // After the run, the credentials are gone from the file, the string is written back unchanged,
    // and HDS becomes this machine's identity.
    EXPECT_EQ(stored(u"UserName"_s), u"<absent>"_s);
    EXPECT_EQ(stored(u"Password"_s), u"<absent>"_s);
    EXPECT_EQ(stored(u"ConnectionString"_s), scrambled);
    EXPECT_EQ(stored(u"SaveLogon"_s), u"1"_s);
    EXPECT_EQ(stored(u"HDS"_s), MachineIdentity());
}

TEST_F(LogonTest, PlainCredentialsAreUsedAndStoredScrambledAfterTheRun)
{
    prepare(DbEngine::SQLite);
    // With RCT set, the stored connection string and password are used exactly as written.
    writeIni({{u"RCT"_s, u"1"_s}, {u"ConnectionString"_s, plain}, {u"UserName"_s, u"u"_s},
        {u"Password"_s, u"p secret"_s}, {u"SaveLogon"_s, u"1"_s}, {u"SkipPrompt"_s, u"1"_s},
        {u"HDS"_s, MachineIdentity()}});
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(u"logon"_s) == 1; }, LogonMs))
        << boxes.texts().join(u'\n').toStdString();
    EXPECT_EQ(link->ConnectionString, plain);
    EXPECT_EQ(link->Password, u"p secret"_s);
    endRun();
    // The run removes RCT and scrambles both values, so the next run has to read them scrambled.
    EXPECT_EQ(stored(u"RCT"_s), u"<absent>"_s);
    EXPECT_NE(stored(u"ConnectionString"_s), plain);
    EXPECT_EQ(UnscrambleText(stored(u"ConnectionString"_s)), plain);
    EXPECT_EQ(UnscrambleText(stored(u"Password"_s)), u"p secret"_s);

    // The next run reads them scrambled.
    start();
    // The log was not cleared, so the second logon makes the count two.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(u"logon"_s) == 2; }, LogonMs));
    EXPECT_EQ(link->ConnectionString, plain);
    EXPECT_EQ(link->Password, u"p secret"_s);
}

TEST_F(LogonTest, WrongPasswordIsReportedAndTheCorrectedLogonSucceeds)
{
    // SQLite accepts any password, so only a server logon can fail on a wrong one.
    SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
    prepare(DbEngine::PostgreSQL);
    writeIni({{u"ConnectionString"_s, ScrambleText(plain)}, {u"UserName"_s, user},
        {u"Password"_s, ScrambleText(u"wrong-password"_s)}, {u"SaveLogon"_s, u"1"_s},
        {u"SkipPrompt"_s, u"1"_s}, {u"HDS"_s, MachineIdentity()}});
    ModalDriver driver;
    driver.expect(u"StartupDialog"_s, [&](QWidget* dialog) {
        EXPECT_EQ(dialog->height(), 370); // at full height, to correct anything
        EXPECT_TRUE(child<QWidget>(dialog, "SetupButton")->isVisible());
        EXPECT_EQ(child<QPushButton>(dialog, "AdvancedButton")->text(), u"Normal"_s);
        type(dialog, "PassWordEdit", password);
        click(dialog, "OKButton");
    });
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(u"logon"_s) == 1; }, LogonMs))
        << driver.failure().toStdString();
    // Exactly one message is shown, for the failure; the corrected logon adds none.
    ASSERT_EQ(boxes.texts().size(), 1);
    const QString message = boxes.texts().at(0);
    EXPECT_TRUE(message.endsWith(u"\nPlease try again"_s)) << message.toStdString();
    EXPECT_TRUE(message.contains(user)) << message.toStdString();
    EXPECT_FALSE(message.contains(u"wrong-password"_s)) << message.toStdString();
    // The failure is shown as a critical message.
    EXPECT_EQ(boxes.requests().at(0).icon, QMessageBox::Critical);
    // The start-up screen has gone with the failure.
    EXPECT_EQ(appIni->currentForm(), nullptr);
    // The component's settings already hold the corrected password, scrambled, before the run
    // ends.
    EXPECT_EQ(UnscrambleText(appIni->IniFile().readString(Section, u"Password"_s, QString())), password);
}

// The string names a file that is not there: Setup in the reopened dialog picks the real one,
// which is stored scrambled, and the next OK logs on.
TEST_F(LogonTest, SetupAfterAFailedLogonStoresTheNewConnectionString)
{
    prepare(DbEngine::SQLite);
    // A relative Data Source. The failure message must name it under the test directory, and the
    // failed open must not create it.
    const QString missing = u"Provider=SQLite;Data Source=missing.db"_s;
    writeIni({{u"ConnectionString"_s, ScrambleText(missing)}, {u"SkipPrompt"_s, u"1"_s}});
    ModalDriver driver;
    driver.expect(u"StartupDialog"_s, [&](QWidget* dialog) {
        click(dialog, "SetupButton"); // returns once the connection dialog below is closed
        // Setup logs off first, then opens the connection dialog on the stored string.
        EXPECT_EQ(count(u"logoff"_s), 1);
        EXPECT_TRUE(dialog->isVisible()); // Setup keeps the dialog open
        click(dialog, "OKButton");
    });
    driver.expect(u"ConnectionDialog"_s, [&](QWidget* dialog) {
        auto* edit = qobject_cast<TConnectionDialog*>(dialog);
        EXPECT_EQ(edit->ConnectionString(), missing);
        edit->setConnectionString(plain);
        click(dialog, "OKButton");
    });
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return count(u"logon"_s) == 1; }, LogonMs))
        << driver.failure().toStdString();
    ASSERT_EQ(boxes.texts().size(), 1);
    EXPECT_TRUE(boxes.texts().at(0).contains(dir.filePath(u"missing.db"_s)))
        << boxes.texts().at(0).toStdString();
    EXPECT_TRUE(boxes.texts().at(0).contains(u"does not exist"_s)) << boxes.texts().at(0).toStdString();
    // The new string reaches the connection before the logon succeeds.
    EXPECT_EQ(connection->connectionString(), plain);
    endRun();
    EXPECT_NE(stored(u"ConnectionString"_s), plain);
    EXPECT_EQ(UnscrambleText(stored(u"ConnectionString"_s)), plain);
    EXPECT_FALSE(QFile::exists(dir.filePath(u"missing.db"_s)));
}

// After a failed logon the dialog opens at full height. The Advanced button's caption must come
// from the height only after the translation pass, or the pass reports "Normal" as the button's
// text and the button keeps saying "Normal" at normal height.
TEST_F(LogonTest, DialogOpenedAtFullHeightKeepsBothAdvancedCaptions)
{
    prepare(DbEngine::SQLite);
    // The missing file makes the first logon fail, so the dialog opens at full height.
    writeIni({{u"ConnectionString"_s, ScrambleText(u"Provider=SQLite;Data Source=missing.db"_s)},
        {u"SkipPrompt"_s, u"1"_s}});
    ModalDriver driver;
    driver.expect(u"StartupDialog"_s, [&](QWidget* dialog) {
        auto* advanced = child<QPushButton>(dialog, "AdvancedButton");
        EXPECT_EQ(dialog->height(), 370);
        EXPECT_EQ(advanced->text(), u"Normal"_s);
        // Each click toggles between full height with Normal and normal height with Advanced.
        advanced->click();
        EXPECT_EQ(dialog->height(), 230);
        EXPECT_EQ(advanced->text(), u"Advanced"_s);
        advanced->click();
        EXPECT_EQ(advanced->text(), u"Normal"_s);
        click(dialog, "CancelButton");
    });
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return driver.done() && !appIni->currentForm(); }, LogonMs))
        << driver.failure().toStdString();
    // The translation pass recorded the designed caption under the button's key and the
    // full-height caption under its own key.
    EXPECT_EQ(LangFiler().Value(u"StartupDialog.AdvancedButton.Caption"_s), u"Advanced"_s);
    EXPECT_EQ(LangFiler().Value(u"StartUpDialog.Normal"_s), u"Normal"_s);
}

TEST_F(LogonTest, EveryFailedLogonSaysWhatFailedAndNeverThePassword)
{
    // Each case gives a connection string that cannot log on, or a refusal from BeforeLogon,
    // together with the parts its message must contain.
    const struct {
        const char* name;
        QString connectionString;
        QString refusal; // BeforeLogon's reason when it refuses
        QStringList expected;
    } cases[] = {
        {"unknown provider", u"Provider=Oracle;Data Source=orcl"_s, {},
            {u"Oracle"_s, u"SQLite"_s, u"PostgreSQL"_s}},
        {"no provider", u""_s, {}, {u"names no Provider"_s}},
        {"PostgreSQL not reachable", u"Provider=PostgreSQL;Server=127.0.0.1;Port=1;Database=inv"_s, {},
            {u"127.0.0.1:1"_s, u"inv"_s, u"logonuser"_s}},
        {"refused by the program", u"Provider=SQLite;Data Source=x.db"_s, u"Closed for maintenance"_s,
            {u"Closed for maintenance"_s}},
    };
    // Each case runs a full start and endRun, so the next case gets a fresh component; the
    // recorders are cleared first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.clear();
        log.clear();
        writeIni({{u"ConnectionString"_s, ScrambleText(c.connectionString)}, {u"UserName"_s, u"logonuser"_s},
            {u"Password"_s, ScrambleText(u"Topsecret1"_s)}, {u"SaveLogon"_s, u"1"_s},
            {u"SkipPrompt"_s, u"1"_s}, {u"HDS"_s, MachineIdentity()}});
        ModalDriver driver;
        // The dialog reopened after the failure is cancelled, which ends the case.
        driver.expect(u"StartupDialog"_s, [](QWidget* dialog) { click(dialog, "CancelButton"); });
        start();
        // The handler is set after start() returns and still takes effect, because the logon
        // attempt runs later from the event loop inside qWaitFor.
        if (!c.refusal.isEmpty()) {
            appIni->BeforeLogon = [&c](QObject*, const QString& userName, const QString& passWord,
                                      bool& canLogon, QString& reason) {
                EXPECT_EQ(userName, u"logonuser"_s);
                EXPECT_EQ(passWord, u"Topsecret1"_s);
                // A refusal with a reason makes that reason the failure message.
                canLogon = false;
                reason = c.refusal;
            };
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return driver.done() && !appIni->currentForm(); }, LogonMs))
            << driver.failure().toStdString();
        ASSERT_EQ(boxes.texts().size(), 1);
        const QString message = boxes.texts().at(0);
        // Every expected part must appear, the message must end with the retry line, and it must
        // not hold the password.
        for (const QString& part : c.expected)
            EXPECT_TRUE(message.contains(part)) << message.toStdString() << " lacks " << part.toStdString();
        EXPECT_TRUE(message.endsWith(u"\nPlease try again"_s)) << message.toStdString();
        EXPECT_FALSE(message.contains(u"Topsecret1"_s)) << message.toStdString();
        EXPECT_EQ(count(u"logon"_s), 0);
        EXPECT_FALSE(link->IsConnected());
        endRun();
    }
}

TEST_F(LogonTest, DialogReactionsAndBothHeights)
{
    prepare(DbEngine::SQLite);
    const ScopedEnv environmentUser("NWUsername", "envuser");
    // A stored user and password with this machine's identity but no SkipPrompt, so the dialog
    // shows.
    writeIni({{u"ConnectionString"_s, ScrambleText(plain)}, {u"UserName"_s, u"stored"_s},
        {u"Password"_s, ScrambleText(u"pw"_s)}, {u"SaveLogon"_s, u"1"_s}, {u"HDS"_s, MachineIdentity()}});
    ModalDriver driver;
    driver.expect(u"StartupDialog"_s, [&](QWidget* dialog) {
        auto* userEdit = child<QLineEdit>(dialog, "UserNameEdit");
        auto* passwordEdit = child<QLineEdit>(dialog, "PassWordEdit");
        auto* advanced = child<QPushButton>(dialog, "AdvancedButton");
        EXPECT_EQ(passwordEdit->echoMode(), QLineEdit::Password);
        EXPECT_EQ(dialog->focusWidget(), passwordEdit); // a user name is known
        saveScreenshot(dialog, u"logon-normal.png"_s);

        // Full height, 370, shows the advanced options. StoreLogon starts ticked because SaveLogon
        // was stored.
        advanced->click();
        EXPECT_EQ(dialog->height(), 370);
        EXPECT_EQ(advanced->text(), u"Normal"_s);
        EXPECT_TRUE(child<QWidget>(dialog, "SkipPromptCheck")->isVisible());
        EXPECT_TRUE(child<QCheckBox>(dialog, "StoreLogonCheck")->isChecked());
        saveScreenshot(dialog, u"logon-advanced.png"_s);

        // Ticking single sign-on takes the environment's user, clears the password and unticks
        // storing. Unticking it brings the stored user back.
        child<QCheckBox>(dialog, "SingleSignonCheck")->click();
        EXPECT_EQ(userEdit->text(), u"envuser"_s);
        EXPECT_EQ(passwordEdit->text(), QString());
        EXPECT_FALSE(child<QCheckBox>(dialog, "StoreLogonCheck")->isChecked());
        child<QCheckBox>(dialog, "SingleSignonCheck")->click();
        EXPECT_EQ(userEdit->text(), u"stored"_s);

        type(dialog, "PassWordEdit", u"typed"_s);
        // Unticking and ticking StoreLogon again clears the typed password.
        child<QCheckBox>(dialog, "StoreLogonCheck")->click();
        child<QCheckBox>(dialog, "StoreLogonCheck")->click();
        EXPECT_EQ(passwordEdit->text(), QString());

        // Back at normal height, Setup is hidden again.
        advanced->click();
        EXPECT_EQ(dialog->height(), 230);
        EXPECT_EQ(advanced->text(), u"Advanced"_s);
        EXPECT_FALSE(child<QWidget>(dialog, "SetupButton")->isVisible());
        click(dialog, "CancelButton");
    });
    start();
    const bool closed = QTest::qWaitFor([&] { return driver.done() && !appIni->currentForm(); }, LogonMs);
    ASSERT_TRUE(closed) << driver.failure().toStdString();
    // Cancel stores nothing and keeps the link's values.
    EXPECT_EQ(link->UserName, u"stored"_s);
    EXPECT_EQ(link->Password, u"pw"_s);
    // Cancel wrote nothing to the component's settings, so SingleSignOn is still missing there.
    EXPECT_EQ(appIni->IniFile().readString(Section, u"SingleSignOn"_s, u"<absent>"_s), u"<absent>"_s);
    EXPECT_EQ(count(u"logon"_s), 0);
}

TEST_F(LogonTest, EndingTheProgramAsksOnTerminateThenLogsOff)
{
    prepare(DbEngine::SQLite);
    // DoLogon is 0 and no connection string is given, so the run never asks for a logon.
    writeIni({{u"DoLogon"_s, u"0"_s}});
    start();
    // Without "DoLogon" the start shows the start-up screen and no dialog.
    ASSERT_TRUE(QTest::qWaitFor([&] { return appIni->currentForm() != nullptr; }, 5000));
    EXPECT_EQ(appIni->currentForm()->objectName(), u"StartupScreen"_s);
    log.clear();
    bool allow = false;
    // OnTerminate decides through canTerminate: the first call refuses and the second allows.
    appIni->OnTerminate = [&](QObject*, bool& canTerminate) {
        log.append(u"terminate"_s);
        canTerminate = allow;
    };
    // A refused end neither ends the run nor logs off. An allowed end logs off after asking, as
    // the log order shows.
    EXPECT_FALSE(appIni->QueryTerminate());
    allow = true;
    EXPECT_TRUE(appIni->QueryTerminate());
    EXPECT_EQ(log, QStringList({u"terminate"_s, u"terminate"_s, u"logoff"_s}));
}

} // namespace
