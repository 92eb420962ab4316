/*
 * Drives TConnectionDialog through its widgets, found by object name with child and filled in with
 * type, and checks the connection string it builds and parses back. A parameterised suite types
 * field values for each provider and reads the raw string, then gives that string to a fresh
 * dialog and expects the same fields back. Other tests cover ODBC pass-through, keys that have no
 * field, an unknown provider, modal accept and cancel through ModalDriver, tab order, and page
 * layout. The rest connect to or create inventories on the engines TempInventory offers.
 */
#include "framework/db/TConnectionDialog.h"

#include "inventory/Inventory.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "tests/support/ModalDriver.h"
#include "tests/support/QtPrinters.h"
#include "tests/support/Screenshot.h"
#include "tests/support/TempInventory.h"
#include "tests/support/WidgetDriving.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

using namespace Qt::StringLiterals;

namespace
{

// The string shown in the dialog's raw edit, which these tests treat as the dialog's result.
QString raw(QWidget* dialog)
{
    return child<QLineEdit>(dialog, "ConnectionStringEdit")->text();
}

// One provider case: the fields to type in order, whether the password is kept, and the exact
// string expected.
struct FieldCase {
    const char* name;
    int provider; // index of the provider choice: SQLite, PostgreSQL, ODBC
    // Pairs of object name and text, typed in this order.
    std::vector<std::pair<const char*, QString>> typed;
    bool savePassword;
    // When savePassword is false, the Password key is left out even though a password was typed,
    // as in the PostgreSQL case.
    QString expected;
};

// Lets gtest print a case by its name instead of dumping its bytes.
void PrintTo(const FieldCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConnectionDialogFields : public ::testing::TestWithParam<FieldCase>
{
};

TEST_P(ConnectionDialogFields, BuildTheStringAndReadItBack)
{
    const FieldCase& c = GetParam();
    TConnectionDialog dialog;
    child<QComboBox>(&dialog, "ProviderCombo")->setCurrentIndex(c.provider);
    for (const auto& [field, text] : c.typed)
        type(&dialog, field, text);
    child<QCheckBox>(&dialog, "SavePasswordCheck")->setChecked(c.savePassword);
    EXPECT_EQ(raw(&dialog), c.expected);

    // The same string given to a fresh dialog fills the same fields.
    TConnectionDialog again;
    again.setConnectionString(c.expected);
    EXPECT_EQ(child<QComboBox>(&again, "ProviderCombo")->currentIndex(), c.provider);
    for (const auto& [field, text] : c.typed) {
        // An unsaved password is absent from the string, so the fresh dialog's password field is
        // expected to be empty.
        if (QByteArray(field) == "PasswordEdit" && !c.savePassword)
            EXPECT_EQ(child<QLineEdit>(&again, field)->text(), QString()) << field;
        else
            EXPECT_EQ(child<QLineEdit>(&again, field)->text(), text) << field;
    }
    // Parsing and rebuilding the string must give it back unchanged and leave no status message.
    EXPECT_EQ(again.ConnectionString(), c.expected);
    EXPECT_EQ(again.statusText(), QString());
}

// Test names come from each case's name. The saved-password case shows a value with a semicolon
// being quoted; the path case shows blanks left unquoted.
INSTANTIATE_TEST_SUITE_P(Providers, ConnectionDialogFields,
    ::testing::Values(FieldCase {"SQLite", 0, {{"FileEdit", u"inventory.db"_s}}, false,
                          u"Provider=SQLite;Data Source=inventory.db"_s},
        FieldCase {"PostgreSQL", 1,
            {{"HostEdit", u"db.example.org"_s}, {"PortEdit", u"5433"_s}, {"DatabaseEdit", u"inventory"_s},
                {"UserEdit", u"monitor"_s}, {"PasswordEdit", u"not kept"_s}},
            false,
            u"Provider=PostgreSQL;Server=db.example.org;Port=5433;Database=inventory;User ID=monitor"_s},
        FieldCase {"PostgreSQLSavedPassword", 1,
            {{"HostEdit", u"127.0.0.1"_s}, {"DatabaseEdit", u"inv"_s}, {"UserEdit", u"monitor"_s},
                {"PasswordEdit", u"pa;ss"_s}},
            true, u"Provider=PostgreSQL;Server=127.0.0.1;Database=inv;User ID=monitor;Password=\"pa;ss\""_s},
        FieldCase {"SQLitePathWithBlanks", 0, {{"FileEdit", u"/srv/my inventory.db"_s}}, false,
            u"Provider=SQLite;Data Source=/srv/my inventory.db"_s}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ConnectionDialog, OdbcPartGoesThroughAsTyped)
{
    TConnectionDialog dialog;
    auto* provider = child<QComboBox>(&dialog, "ProviderCombo");
    // Index 2 is ODBC, following the order noted on FieldCase::provider.
    provider->setCurrentIndex(2);
    auto* odbc = child<QComboBox>(&dialog, "OdbcCombo");
    odbc->setFocus();
    // The typed ODBC text is appended after Provider=ODBC exactly as typed.
    QTest::keyClicks(odbc, u"Driver={SQLite3};Database=/srv/v.db"_s);
    EXPECT_EQ(raw(&dialog), u"Provider=ODBC;Driver={SQLite3};Database=/srv/v.db"_s);

    // MSDASQL.1 is read as ODBC: the DSN lands in the ODBC box and User ID in its own field.
    dialog.setConnectionString(u"Provider=MSDASQL.1;DSN=inventory;User ID=monitor"_s);
    EXPECT_EQ(odbc->currentText(), u"DSN=inventory"_s);
    EXPECT_EQ(child<QLineEdit>(&dialog, "UserEdit")->text(), u"monitor"_s);
    // The provider's own spelling survives an edit of the fields.
    type(&dialog, "UserEdit", u"admin"_s);
    // Only User ID changes; MSDASQL.1 keeps its spelling instead of being rewritten as ODBC.
    EXPECT_EQ(raw(&dialog), u"Provider=MSDASQL.1;DSN=inventory;User ID=admin"_s);
}

TEST(ConnectionDialog, FieldEditKeepsSpellingAndKeysWithoutField)
{
    TConnectionDialog dialog;
    // Uses the alternative key names Data Source and Initial Catalog, plus connect_timeout, which
    // has no field in the dialog.
    dialog.setConnectionString(u"Provider=PostgreSQL;Data Source=h1;Port=5433;Initial Catalog=inv;User "
                               u"ID=bob;Password=pw;connect_timeout=3"_s);
    EXPECT_EQ(child<QLineEdit>(&dialog, "HostEdit")->text(), u"h1"_s);
    EXPECT_EQ(child<QLineEdit>(&dialog, "DatabaseEdit")->text(), u"inv"_s);
    // A Password key in the string is expected to check the save-password box.
    EXPECT_TRUE(child<QCheckBox>(&dialog, "SavePasswordCheck")->isChecked());
    type(&dialog, "HostEdit", u"h2"_s);
    // The page's keys keep their order and spelling, and connect_timeout keeps its place after
    // them. User ID and Password are written after it, at the end.
    EXPECT_EQ(raw(&dialog),
        u"Provider=PostgreSQL;Data Source=h2;Port=5433;Initial Catalog=inv;connect_timeout=3;"
        u"User ID=bob;Password=pw"_s);

    // Another provider starts afresh; the user name stays, the PostgreSQL fields wait for a way back.
    child<QComboBox>(&dialog, "ProviderCombo")->setCurrentIndex(0);
    type(&dialog, "FileEdit", u"x.db"_s);
    EXPECT_EQ(raw(&dialog), u"Provider=SQLite;Data Source=x.db;User ID=bob;Password=pw"_s);
    child<QCheckBox>(&dialog, "SavePasswordCheck")->setChecked(false);
    // Unchecking the box removes the Password key from the string at once.
    EXPECT_EQ(raw(&dialog), u"Provider=SQLite;Data Source=x.db;User ID=bob"_s);
    // Back on PostgreSQL, its earlier keys return with their earlier spelling, but connect_timeout
    // and Password do not.
    child<QComboBox>(&dialog, "ProviderCombo")->setCurrentIndex(1);
    EXPECT_EQ(
        raw(&dialog), u"Provider=PostgreSQL;Data Source=h2;Port=5433;Initial Catalog=inv;User ID=bob"_s);
}

TEST(ConnectionDialog, RawStringIsTheResultEvenWithAnUnknownProvider)
{
    TConnectionDialog dialog;
    dialog.setConnectionString(u"Provider=SQLite;Data Source=a.db"_s);
    auto* raw = child<QLineEdit>(&dialog, "ConnectionStringEdit");
    raw->setFocus();
    raw->selectAll();
    // Replaces the whole raw text with a provider the dialog has no page for; the typed string is
    // still the result.
    QTest::keyClicks(raw, u"Provider=Oracle;Data Source=orcl"_s);
    EXPECT_EQ(dialog.ConnectionString(), u"Provider=Oracle;Data Source=orcl"_s);
    // The status is expected to name the unknown provider and also PostgreSQL.
    EXPECT_TRUE(dialog.statusText().contains(u"Oracle"_s)) << dialog.statusText().toStdString();
    EXPECT_TRUE(dialog.statusText().contains(u"PostgreSQL"_s)) << dialog.statusText().toStdString();
    // The SQLite field keeps what it had: the provider it belongs to is not named any more.
    EXPECT_EQ(child<QLineEdit>(&dialog, "FileEdit")->text(), u"a.db"_s);
}

TEST(ConnectionDialog, EnterAcceptsEscapeCancelsAndCancelChangesNothing)
{
    const QString original = u"Provider=SQLite;Data Source=a.db"_s;
    // Queues three steps for three edit calls: Escape, Return, and the Cancel button. Only Return
    // is expected to return the edited string; the other two return the original.
    ModalDriver driver;
    driver.expect(u"ConnectionDialog"_s, [](QWidget* dialog) {
        type(dialog, "FileEdit", u"b.db"_s);
        QTest::keyClick(child<QLineEdit>(dialog, "FileEdit"), Qt::Key_Escape);
    });
    driver.expect(u"ConnectionDialog"_s, [](QWidget* dialog) {
        type(dialog, "FileEdit", u"c.db"_s);
        QTest::keyClick(child<QLineEdit>(dialog, "FileEdit"), Qt::Key_Return);
    });
    driver.expect(u"ConnectionDialog"_s, [](QWidget* dialog) {
        type(dialog, "FileEdit", u"d.db"_s);
        child<QPushButton>(dialog, "CancelButton")->click();
    });
    // Each edit call blocks in a modal loop until the driver's next step closes the dialog.
    EXPECT_EQ(TConnectionDialog::edit(nullptr, original, QString(), QString(), QString()), original);
    EXPECT_EQ(TConnectionDialog::edit(nullptr, original, QString(), QString(), QString()),
        u"Provider=SQLite;Data Source=c.db"_s);
    EXPECT_EQ(TConnectionDialog::edit(nullptr, original, QString(), QString(), QString()), original);
    EXPECT_TRUE(driver.done()) << driver.failure().toStdString();
}

TEST(ConnectionDialog, TabOrderFollowsTheVisibleFields)
{
    TConnectionDialog dialog;
    dialog.setConnectionString(u"Provider=PostgreSQL;Server=h"_s);
    dialog.show();
    QApplication::setActiveWindow(&dialog);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    child<QComboBox>(&dialog, "ProviderCombo")->setFocus();
    QStringList order;
    // Eleven Tab presses cover the ten focusable controls after the provider choice, and the last
    // press wraps back to it.
    for (int i = 0; i < 11; ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        order.append(QApplication::focusWidget()->objectName());
    }
    EXPECT_EQ(order,
        QStringList({u"HostEdit"_s, u"PortEdit"_s, u"DatabaseEdit"_s, u"UserEdit"_s, u"PasswordEdit"_s,
            u"SavePasswordCheck"_s, u"ConnectionStringEdit"_s, u"TestButton"_s, u"OKButton"_s,
            u"CancelButton"_s, u"ProviderCombo"_s}));
    saveScreenshot(&dialog, u"connection-dialog-postgresql.png"_s);
    dialog.setConnectionString(u"Provider=SQLite;Data Source=inventory.db"_s);
    // Runs the connection test so the second picture includes the status text it leaves.
    dialog.testConnection();
    saveScreenshot(&dialog, u"connection-dialog-sqlite.png"_s);
}

// Every provider page sits right under the provider choice, without a band of empty rows below
// it, and its fields start where the provider choice and the Logon group's fields start.
TEST(ConnectionDialog, ProviderPagesAreAlignedAndTakeOnlyTheirOwnHeight)
{
    TConnectionDialog dialog;
    dialog.show();
    const struct {
        QString string;
        std::vector<const char*> fields; // top to bottom
    } pages[] = {
        {u"Provider=SQLite;Data Source=inventory.db"_s, {"FileEdit", "CreateButton"}},
        {u"Provider=PostgreSQL;Server=h"_s, {"HostEdit", "PortEdit", "DatabaseEdit"}},
        {u"Provider=ODBC;DSN=inventory"_s, {"OdbcCombo", "OdbcHintLabel"}},
    };
    // Positions are mapped into dialog coordinates so that widgets in different groups can be
    // compared directly.
    const auto left = [&](QWidget* widget) { return widget->mapTo(&dialog, QPoint(0, 0)).x(); };
    const auto top = [&](QWidget* widget) { return widget->mapTo(&dialog, QPoint(0, 0)).y(); };
    for (const auto& page : pages) {
        SCOPED_TRACE(page.string.toStdString());
        dialog.setConnectionString(page.string);
        auto* provider = child<QWidget>(&dialog, "ProviderCombo");
        auto* first = child<QWidget>(&dialog, page.fields.front());
        auto* last = child<QWidget>(&dialog, page.fields.back());
        auto* logon = child<QWidget>(&dialog, "LogonGroup");
        for (const char* name : page.fields)
            EXPECT_EQ(left(child<QWidget>(&dialog, name)), left(provider)) << name;
        EXPECT_EQ(left(child<QWidget>(&dialog, "UserEdit")), left(provider));
        EXPECT_EQ(left(child<QWidget>(&dialog, "PasswordEdit")), left(provider));
        // above is the gap from the provider choice down to the page's first field; below is the
        // gap from its last field down to the Logon group. below may exceed above by at most 2
        // pixels.
        const int above = top(first) - (top(provider) + provider->height());
        const int below = top(logon) - (top(last) + last->height());
        EXPECT_LE(below, above + 2) << "empty band under the page";
        // section(';', 0, 0) gives Provider=SQLite, and mid(9) drops the nine characters of
        // Provider=, which names the file connection-page-SQLite.png.
        saveScreenshot(&dialog, u"connection-page-%1.png"_s.arg(page.string.section(u';', 0, 0).mid(9)));
    }
}

class ConnectionDialogTest : public ::testing::TestWithParam<DbEngine>
{
};

TEST_P(ConnectionDialogTest, TestOpensWithTheCredentialsEntered)
{
    // Skipped when this engine is not available to the run.
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    ConnectionString cs(inventory.connectionString());
    const QString user = cs.value(u"User ID"_s);
    const QString password = cs.value(u"Password"_s);
    // The credentials are removed so that the dialog can only get them from its fields or from
    // setLogon.
    cs.remove(u"User ID"_s);
    cs.remove(u"Password"_s);

    TConnectionDialog dialog;
    dialog.setConnectionString(cs.toString());
    // Only PostgreSQL checks credentials here. A wrong password must fail, with a status that
    // names the user but never shows the password.
    if (GetParam() == DbEngine::PostgreSQL) {
        type(&dialog, "UserEdit", user);
        type(&dialog, "PasswordEdit", u"wrong-password"_s);
        EXPECT_FALSE(dialog.testConnection());
        EXPECT_TRUE(dialog.statusText().contains(u"failed"_s)) << dialog.statusText().toStdString();
        EXPECT_TRUE(dialog.statusText().contains(user)) << dialog.statusText().toStdString();
        EXPECT_FALSE(dialog.statusText().contains(u"wrong-password"_s)) << dialog.statusText().toStdString();
        // Empty fields fall back to the logon's credentials.
        type(&dialog, "UserEdit", QString());
        type(&dialog, "PasswordEdit", QString());
        // With both fields empty, the test connection is expected to use this user and password.
        dialog.setLogon(user, password);
    }
    EXPECT_TRUE(dialog.testConnection()) << dialog.statusText().toStdString();
    EXPECT_TRUE(dialog.statusText().contains(u"works"_s)) << dialog.statusText().toStdString();
    EXPECT_FALSE(dialog.statusText().contains(u"no inventory"_s)) << dialog.statusText().toStdString();
    // Testing changes nothing in the string.
    EXPECT_EQ(dialog.ConnectionString(), cs.toString());
}

// One instance for each engine TempInventory lists, named by engineName.
INSTANTIATE_TEST_SUITE_P(
    Engines, ConnectionDialogTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

TEST(ConnectionDialog, TestReportsAMissingSQLiteFileAndADatabaseWithoutInventory)
{
    QTemporaryDir dir;
    TConnectionDialog dialog;
    // Relative Data Source values are resolved against this folder, as the full path expected in
    // the status shows.
    dialog.setBaseFolder(dir.path());
    dialog.setConnectionString(u"Provider=SQLite;Data Source=missing.db"_s);
    EXPECT_FALSE(dialog.testConnection());
    EXPECT_TRUE(dialog.statusText().contains(dir.filePath(u"missing.db"_s)))
        << dialog.statusText().toStdString();
    // Testing a missing file must not create it.
    EXPECT_FALSE(QFile::exists(dir.filePath(u"missing.db"_s)));

    {
        // Creates an SQLite database without inventory tables; the connection is closed when the
        // scope ends, before the dialog opens the file.
        DbConnection empty;
        empty.setConnectionString(u"Provider=SQLite;Data Source="_s + dir.filePath(u"empty.db"_s));
        empty.openForCreate();
    }
    dialog.setConnectionString(u"Provider=SQLite;Data Source=empty.db"_s);
    EXPECT_TRUE(dialog.testConnection());
    EXPECT_TRUE(dialog.statusText().contains(u"no inventory tables"_s)) << dialog.statusText().toStdString();
}

TEST(ConnectionDialog, CreatesANewInventoryButNeverOverAnExistingFile)
{
    QTemporaryDir dir;
    TConnectionDialog dialog;
    dialog.setBaseFolder(dir.path());
    // No provider is chosen first, yet FileEdit is typed into and the result is an SQLite string.
    type(&dialog, "FileEdit", u"new inventory.db"_s);
    ASSERT_TRUE(dialog.createInventory()) << dialog.statusText().toStdString();
    EXPECT_EQ(dialog.ConnectionString(), u"Provider=SQLite;Data Source=new inventory.db"_s);
    {
        DbConnection check;
        check.setBaseFolder(dir.path());
        check.setConnectionString(dialog.ConnectionString());
        check.open();
        EXPECT_TRUE(Inventory::exists(check));
        // Writes one row so the test can later confirm that a refused create left the file
        // untouched.
        check.execute(u"insert into AddInfo (MainID, Name) values (1, 'kept')"_s);
    }
    EXPECT_TRUE(dialog.testConnection()) << dialog.statusText().toStdString();

    // A second create on the same name refuses and leaves the file as it is.
    EXPECT_FALSE(dialog.createInventory());
    EXPECT_TRUE(dialog.statusText().contains(u"exists already"_s)) << dialog.statusText().toStdString();
    DbConnection check;
    check.setConnectionString(u"Provider=SQLite;Data Source="_s + dir.filePath(u"new inventory.db"_s));
    check.open();
    DbRows count = check.run(u"select count(*) from AddInfo"_s);
    ASSERT_TRUE(count.next());
    // Still exactly the one row written earlier, so the existing file was not replaced.
    EXPECT_EQ(count.value(0).toInt(), 1);

    // A folder that cannot hold the file: the failure is told and nothing is left behind.
    type(&dialog, "FileEdit", u"no such folder/x.db"_s);
    // The folder does not exist, so create fails and no file is left behind.
    EXPECT_FALSE(dialog.createInventory());
    EXPECT_TRUE(dialog.statusText().contains(u"failed"_s)) << dialog.statusText().toStdString();
    EXPECT_FALSE(QFile::exists(dir.filePath(u"no such folder/x.db"_s)));
}

} // namespace
