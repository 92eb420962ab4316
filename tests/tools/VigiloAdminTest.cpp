/*
 * Runs the vigilo-admin program as a child process and checks, end to end, its exit status,
 * standard output, standard error and the inventory database or files it leaves behind. Each test
 * builds a throwaway inventory (TempInventory or a temporary folder), seeds it through Devices,
 * HistoryRows or plain SQL, and runs commands through admin, reportRun or adminAsNobody. It then
 * reads the results back with a connection of its own, so it sees only what the separate process
 * committed. Across the cases, exit status 0 is success, 1 is a failure of the work or of the
 * data, and 2 is a mistake on the command line. Tests parameterised on DbEngine run once per
 * engine that TempInventory::engines lists, and skip an engine that is not available.
 */
#include "inventory/DayCount.h"
#include "inventory/DeviceImport.h"
#include "inventory/Inventory.h"
#include "inventory/LatencyHistory.h"
#include "inventory/Acknowledgements.h"
#include "inventory/MaintenanceWindows.h"
#include "inventory/PingServers.h"
#include "platform/db/ConnectionString.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbQuery.h"
#include "settings/ConnectionSettings.h"
#include "settings/IniStore.h"
#include "settings/Scramble.h"
#include "settings/WebSettings.h"
#include "tests/client/report/ReportFixture.h"
#include "tests/support/Devices.h"
#include "tests/support/HistoryRows.h"
#include "tests/support/OtherUser.h"
#include "tests/support/PdfText.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/SettingsFile.h"
#include "tests/support/TempInventory.h"
#include "tests/support/TestPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{

// Outcome of one run, with both streams decoded as UTF-8. The -1 default only shows in a value
// built without a run; admin and adminAsNobody fill every field from the process result.
struct AdminRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs vigilo-admin with a bounded wait; a run that hangs is killed and fails the test.
AdminRun admin(const QStringList& arguments, const QString& workingDirectory = QString(),
    const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment())
{
    // The bound is 60000 ms. The environment and the working directory are passed through, so each
    // test can redirect XDG folders, the time zone, the user name or VIGILO_CONNECTION for one run
    // without touching the test process itself.
    const ProcessRunner::Result result = ProcessRunner::run(
        TestPaths::program(QStringLiteral("vigilo-admin")), arguments, 60000, environment, workingDirectory);
    // EXPECT rather than ASSERT, because ASSERT cannot return from a function that has a value. A
    // hang is recorded as a failure, and the partial streams are still handed back for the
    // caller's own checks.
    EXPECT_TRUE(result.finished) << "vigilo-admin did not end within 60 s";
    return {
        result.exitCode, QString::fromUtf8(result.standardOutput), QString::fromUtf8(result.standardError)};
}

// Counts AssetList rows through a fresh connection that lives only for this call. Because it is a
// new connection, it sees exactly what vigilo-admin committed from its own process, and nothing of
// a connection held elsewhere in the test.
int deviceCount(const QString& connectionString)
{
    DbConnection connection;
    connection.setConnectionString(connectionString);
    connection.open();
    DbQuery query(&connection);
    query.setSql(QStringLiteral("select * from AssetList"));
    query.open();
    // recordCount is the number of rows the select returned, so an inventory just made by init
    // gives 0.
    return query.recordCount();
}

// init on an SQLite path. The first run creates the file with an empty AssetList. The second run,
// given the full connection string, reports that the inventory exists and must keep the device
// inserted between the two runs.
TEST(VigiloAdmin, InitCreatesAnSQLiteFileAndLeavesAnExistingInventoryAlone)
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("inventory.db"));
    // The same file written as a connection string, used both to read the result back and as the
    // argument of the second init.
    const QString connectionString = QStringLiteral("Provider=SQLite;Data Source=") + file;

    // A relative path is taken from the working directory.
    const AdminRun created = admin({QStringLiteral("init"), QStringLiteral("inventory.db")}, dir.path());
    EXPECT_EQ(created.exitCode, 0) << created.err.toStdString();
    // The relative argument must come back as the absolute path under the temporary folder, which
    // shows it was resolved against the given working directory.
    EXPECT_TRUE(created.out.contains(file)) << created.out.toStdString();
    EXPECT_EQ(deviceCount(connectionString), 0);

    {
        DbConnection connection;
        connection.setConnectionString(connectionString);
        connection.open();
        // One device makes any rebuild visible: had the second init recreated the tables,
        // deviceCount below would fall back to 0.
        Devices::insert(connection, Devices::Device {QStringLiteral("h")});
    }
    // No working directory this time, since the full connection string names the file by its
    // absolute path.
    const AdminRun again = admin({QStringLiteral("init"), connectionString});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QLatin1String("already exists"))) << again.out.toStdString();
    EXPECT_EQ(deviceCount(connectionString), 1);
}

TEST(VigiloAdmin, InitFailuresExitNonZeroWithAMessage)
{
    QTemporaryDir dir;
    // An unsupported provider together with a password. The run must exit 1 and name both the
    // refused provider and the supported ones, and the password must show on neither stream.
    const AdminRun badProvider = admin(
        {QStringLiteral("init"), QStringLiteral("Provider=Oracle;Data Source=x;Password=pw-secret-1")});
    EXPECT_EQ(badProvider.exitCode, 1);
    EXPECT_TRUE(badProvider.err.contains(QLatin1String("Oracle"))) << badProvider.err.toStdString();
    EXPECT_TRUE(badProvider.err.contains(QLatin1String("SQLite, PostgreSQL")))
        << badProvider.err.toStdString();
    // Both streams are joined and checked at once, so the password may not leak into an error
    // message that repeats the connection string.
    EXPECT_FALSE(QString(badProvider.out + badProvider.err).contains(QLatin1String("pw-secret-1")));

    // A path under folders that do not exist: init exits 1 and the message names the full path it
    // could not create.
    const QString missingFolder = dir.filePath(QStringLiteral("no/such/folder/inventory.db"));
    const AdminRun unwritable = admin({QStringLiteral("init"), missingFolder});
    EXPECT_EQ(unwritable.exitCode, 1);
    EXPECT_TRUE(unwritable.err.contains(missingFolder)) << unwritable.err.toStdString();

    // With no connection argument at all, the run ends with status 2 and the usage text, unlike
    // the status 1 of the failures above.
    const AdminRun usage = admin({QStringLiteral("init")});
    EXPECT_EQ(usage.exitCode, 2);
    EXPECT_TRUE(usage.err.contains(QLatin1String("Usage"))) << usage.err.toStdString();
}

// Fixture for tests that need a PostgreSQL server. SetUp skips the test when that engine is
// unavailable, before the test body makes any TempInventory.
class VigiloAdminPostgreSQL : public testing::Test
{
protected:
    void SetUp() override { SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL); }
};

// An empty PostgreSQL database gets its tables on the first init and is left as it is on the
// second. Neither run's output may repeat the credentials part of the connection string.
TEST_F(VigiloAdminPostgreSQL, InitCreatesTheTablesInAnEmptyDatabase)
{
    TempInventory inventory(DbEngine::PostgreSQL, TempInventory::Contents::Empty);
    const AdminRun created = admin({QStringLiteral("init"), inventory.connectionString()});
    EXPECT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_EQ(deviceCount(inventory.connectionString()), 0);
    const AdminRun again = admin({QStringLiteral("init"), inventory.connectionString()});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QLatin1String("already exists"))) << again.out.toStdString();
    // Password= would show up if either run echoed the connection string, which for PostgreSQL
    // carries the credentials.
    EXPECT_FALSE(QString(created.out + again.out).contains(QLatin1String("Password=")));
}

// A new user's first step: the inventory in the user's data folder and the settings file in the
// user's config folder, which the server reads as it is; a second run changes nothing, and a
// failure leaves no settings file behind.
TEST(VigiloAdmin, SetupGivesTheUserALocalInventoryAndSettingsFileOnce)
{
    // Pointing XDG_CONFIG_HOME and XDG_DATA_HOME into a temporary folder keeps setup away from the
    // real user's folders. The expected paths below are built under the same two roots, as
    // vigilo/vigilo.ini and vigilo/vigilo.db.
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    const QString settings = home.filePath(QStringLiteral("config/vigilo/vigilo.ini"));
    const QString inventory = home.filePath(QStringLiteral("data/vigilo/vigilo.db"));

    const AdminRun created = admin({QStringLiteral("setup")}, QString(), environment);
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    EXPECT_TRUE(created.out.contains(settings) && created.out.contains(inventory))
        << created.out.toStdString();
    // The login is read back from the written file, and it must name the created SQLite file with
    // native login switched on.
    const ConnectionSettings::ServerLogin login = ConnectionSettings::readServerLogin(IniStore(settings));
    EXPECT_EQ(login.connectionString, QStringLiteral("Provider=SQLite;Data Source=") + inventory);
    EXPECT_TRUE(login.nativeLogin);
    // Neither the group nor others may read the settings file, because it holds the connection
    // string.
    EXPECT_FALSE(QFileInfo(settings).permissions() & (QFile::ReadGroup | QFile::ReadOther)) << "owner only";
    {
        DbConnection db;
        db.setConnectionString(login.connectionString);
        db.open();
        // A device in the new inventory, so that a second setup which recreated the database would
        // show as a count of 0.
        Devices::insert(db, Devices::Device {QStringLiteral("127.0.0.1")});
    }

    // The settings text before the second run. Equality after that run shows setup did not rewrite
    // the file, not even with the same values.
    const QByteArray before = IniStore(settings).toText().toUtf8();
    const AdminRun again = admin({QStringLiteral("setup")}, QString(), environment);
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QLatin1String("exists already"))) << again.out.toStdString();
    EXPECT_EQ(IniStore(settings).toText().toUtf8(), before);
    EXPECT_EQ(deviceCount(login.connectionString), 1);

    // A data folder that cannot be made: the run fails and writes no settings file.
    QFile blocker(home.filePath(QStringLiteral("blocker")));
    // Opening for writing creates an ordinary file. Used below as XDG_DATA_HOME, it makes the
    // vigilo data folder beneath it impossible to create.
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    // A fresh config home, so any settings file the failed run left behind would be a new file,
    // and easy to detect.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("other")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), blocker.fileName());
    const AdminRun failed = admin({QStringLiteral("setup")}, QString(), environment);
    EXPECT_EQ(failed.exitCode, 1);
    EXPECT_TRUE(failed.err.contains(blocker.fileName())) << failed.err.toStdString();
    // No settings file may exist where the failed run would have put it.
    EXPECT_FALSE(QFileInfo::exists(home.filePath(QStringLiteral("other/vigilo/vigilo.ini"))));
}

// With --web the settings turn the server's web view on, on loopback and a port free at the time,
// and the next steps name its address.
TEST(VigiloAdmin, SetupWithWebListensOnLoopback)
{
    QTemporaryDir home;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    // --web must add a working web section to the settings written by setup.
    const AdminRun created
        = admin({QStringLiteral("setup"), QStringLiteral("--web")}, QString(), environment);
    ASSERT_EQ(created.exitCode, 0) << created.err.toStdString();
    const WebSettings::Web web
        = WebSettings::readWeb(IniStore(home.filePath(QStringLiteral("config/vigilo/vigilo.ini"))));
    // problems holds what the reader found wrong in the web section. ASSERT stops the test here,
    // so address and authority are never read from a section that did not parse.
    ASSERT_TRUE(web.enabled() && web.problems.isEmpty());
    EXPECT_TRUE(web.address.isLoopback());
    // The next-steps text must contain the URL built from the stored address and port, so what is
    // printed and what is stored agree.
    EXPECT_TRUE(created.out.contains(QStringLiteral("http://%1/").arg(web.authority())))
        << created.out.toStdString();
}

TEST(VigiloAdmin, ScrambleAndUnscrambleRoundTrip)
{
    // The blanks at both ends and the non-ASCII letter check that neither trimming nor a change of
    // encoding happens between scramble and unscramble.
    const QString value = QStringLiteral(" Provider=SQLite;Data Source=ä b.db ");
    const AdminRun scrambled = admin({QStringLiteral("scramble"), value});
    ASSERT_EQ(scrambled.exitCode, 0) << scrambled.err.toStdString();
    // Only the command's output is trimmed, to drop its trailing newline; the value inside it is
    // never trimmed.
    const QString hex = scrambled.out.trimmed();
    // The scrambled text must not contain the plain provider name.
    EXPECT_FALSE(hex.contains(QLatin1String("SQLite")));

    const AdminRun plain = admin({QStringLiteral("unscramble"), hex});
    EXPECT_EQ(plain.exitCode, 0) << plain.err.toStdString();
    // An exact match: both blanks are kept and the command adds exactly one newline.
    EXPECT_EQ(plain.out, value + QLatin1Char('\n'));
}

TEST(VigiloAdmin, UnscrambleRefusesWhatDoesNotUnscramble)
{
    // A genuine scrambled value, used to build two broken variants: one with its last two
    // characters cut off, and one in lower case.
    const QString hex = admin({QStringLiteral("scramble"), QStringLiteral("secret")}).out.trimmed();
    for (const QString& text :
        // Lower-case hex is refused: the programs read such a value as empty.
        {QStringLiteral("1234"), QStringLiteral("not hex at all"), hex.left(hex.size() - 2), hex.toLower()}) {
        // Each variant, along with a short hex text and text that is not hex, must be refused with
        // status 1.
        const AdminRun run = admin({QStringLiteral("unscramble"), text});
        EXPECT_EQ(run.exitCode, 1) << text.toStdString();
        // Nothing on standard output when a value is refused, so a script that captures the output
        // never gets a partial or wrong value.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QLatin1String("does not unscramble"))) << run.err.toStdString();
    }
    // A value made only of blanks is refused by scramble with status 1.
    const AdminRun blank = admin({QStringLiteral("scramble"), QStringLiteral("   ")});
    EXPECT_EQ(blank.exitCode, 1);
}

TEST(VigiloAdmin, HelpOnEveryCommand)
{
    // Every command, and the program itself, answers --help with status 0 and usage text that
    // starts on standard output.
    for (const QStringList& arguments : {QStringList {QStringLiteral("--help")},
             QStringList {QStringLiteral("init"), QStringLiteral("--help")},
             QStringList {QStringLiteral("setup"), QStringLiteral("--help")},
             QStringList {QStringLiteral("add"), QStringLiteral("--help")},
             QStringList {QStringLiteral("scramble"), QStringLiteral("--help")},
             QStringList {QStringLiteral("unscramble"), QStringLiteral("--help")},
             QStringList {QStringLiteral("report"), QStringLiteral("--help")},
             QStringList {QStringLiteral("export"), QStringLiteral("--help")},
             QStringList {QStringLiteral("import"), QStringLiteral("--help")},
             QStringList {QStringLiteral("backup"), QStringLiteral("--help")},
             QStringList {QStringLiteral("upgrade"), QStringLiteral("--help")},
             QStringList {QStringLiteral("latency"), QStringLiteral("--help")}}) {
        const AdminRun run = admin(arguments);
        EXPECT_EQ(run.exitCode, 0) << arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.out.startsWith(QLatin1String("Usage: vigilo-admin"))) << run.out.toStdString();
    }
    // An unknown command is a usage mistake: status 2, and the message names the word that was
    // given.
    const AdminRun unknown = admin({QStringLiteral("frobnicate")});
    EXPECT_EQ(unknown.exitCode, 2);
    EXPECT_TRUE(unknown.err.contains(QLatin1String("frobnicate")));
}

// Each command takes the options of its own definition and no other, in the forms users type;
// --help wins over any other mistake on the line.
TEST(VigiloAdmin, EachCommandParsesItsOwnOptions)
{
    TempInventory inventory(DbEngine::SQLite);
    // The inventory is opened here, before any command runs against the file path taken on the
    // next line.
    inventory.connection();
    const QString db = inventory.sqliteFile();
    // One command line and its expected status. said is the text looked for in the two streams
    // joined together.
    struct Case {
        QStringList arguments;
        int exitCode;
        QString said;
    };
    // --hours with no value after it is a usage mistake (2), while --hours=2 is accepted and the
    // run goes on to look up the address, which fails with 1. After --, -value is a value, not an
    // option. import --bogus --help exits 0 with the help text, because help wins over the unknown
    // option.
    const QList<Case> cases {
        {{QStringLiteral("export"), db, QStringLiteral("-"), QStringLiteral("--update")}, 2,
            QStringLiteral("Unknown option 'update'")},
        {{QStringLiteral("scramble"), QStringLiteral("--ini"), QStringLiteral("x.ini"), QStringLiteral("x")},
            2, QStringLiteral("Unknown option 'ini'")},
        {{QStringLiteral("latency"), db, QStringLiteral("10.0.0.1"), QStringLiteral("--hours")}, 2,
            QStringLiteral("Missing value after '--hours'")},
        {{QStringLiteral("latency"), db, QStringLiteral("10.0.0.1"), QStringLiteral("--hours=2")}, 1,
            QStringLiteral("no device has the address")},
        {{QStringLiteral("init"), db, QStringLiteral("more")}, 2,
            QStringLiteral("init takes one CONNECTION or none")},
        {{QStringLiteral("scramble"), QStringLiteral("--"), QStringLiteral("-value")}, 0, {}},
        {{QStringLiteral("import"), QStringLiteral("--bogus"), QStringLiteral("--help")}, 0,
            QStringLiteral("Usage: vigilo-admin import")},
    };
    for (const Case& c : cases) {
        const AdminRun run = admin(c.arguments);
        const std::string name = c.arguments.join(QLatin1Char(' ')).toStdString();
        // The case's status, with standard error shown on a mismatch.
        EXPECT_EQ(run.exitCode, c.exitCode) << name << ": " << run.err.toStdString();
        // An empty said, as in the scramble case, is contained in any text, so that case checks
        // only the status and the output.
        EXPECT_TRUE(QString(run.out + run.err).contains(c.said)) << name << ": " << run.err.toStdString();
        // Standard output is empty exactly when the run fails: a failure prints no partial result,
        // and a success prints something.
        EXPECT_EQ(run.out.isEmpty(), c.exitCode != 0) << name;
    }
}

// A command's help lists what its definition gives it: its own options, and --ini FILE with the
// CONNECTION paragraph only where it takes a connection.
TEST(VigiloAdmin, CommandHelpListsTheCommandsOwnOptions)
{
    // For each command, what its help must show (listed) and what it must not show (absent).
    struct Case {
        QString command;
        QStringList listed;
        QStringList absent;
    };
    const QString ini = QStringLiteral("--ini FILE");
    const QString connection = QStringLiteral("CONNECTION names the database");
    // setup takes no connection, so its help has neither --ini nor an Arguments section. scramble
    // works on a text rather than an inventory, so its help has neither --ini nor the CONNECTION
    // paragraph.
    const QList<Case> cases {
        {QStringLiteral("export"), {QStringLiteral("--safe-for-spreadsheets"), ini, connection},
            {QStringLiteral("--update")}},
        {QStringLiteral("import"), {QStringLiteral("--update"), QStringLiteral("--dry-run"), ini},
            {QStringLiteral("--safe-for-spreadsheets")}},
        {QStringLiteral("latency"), {QStringLiteral("--hours H"), ini, QStringLiteral("ADDRESS")}, {}},
        {QStringLiteral("scramble"), {QStringLiteral("-h, --help"), QStringLiteral("TEXT")},
            {ini, connection}},
        {QStringLiteral("setup"), {QStringLiteral("Exit status: 0 created")},
            {ini, QStringLiteral("Arguments:")}},
    };
    for (const Case& c : cases) {
        // Help is asked for alone, with no connection or other arguments, and must still exit 0.
        const AdminRun run = admin({c.command, QStringLiteral("--help")});
        EXPECT_EQ(run.exitCode, 0) << c.command.toStdString();
        for (const QString& text : c.listed)
            EXPECT_TRUE(run.out.contains(text)) << c.command.toStdString() << ": " << text.toStdString();
        for (const QString& text : c.absent)
            EXPECT_FALSE(run.out.contains(text)) << c.command.toStdString() << ": " << text.toStdString();
    }
}

// A report run as cron makes it: no display and no Qt platform chosen; the connection, when
// given, in the environment.
AdminRun reportRun(const QStringList& arguments, const QString& connectionVariable = QString())
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The variable is set only when a value is given; the SQLite cases name the file on the
    // command line instead.
    if (!connectionVariable.isEmpty())
        environment.insert(QStringLiteral("VIGILO_CONNECTION"), connectionVariable);
    // With these three removed, no Qt platform is chosen, so the report must be drawn without a
    // window system.
    environment.remove(QStringLiteral("DISPLAY"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    // report is put in front of the case's own arguments.
    return admin(QStringList {QStringLiteral("report")} + arguments, QString(), environment);
}

// Report tests, one instance per engine.
class VigiloAdminReport : public ::testing::TestWithParam<DbEngine>
{
};

TEST_P(VigiloAdminReport, WritesTheReportOfOneTypeWithoutADisplay)
{
    // Skips the engine when it is unavailable, before any inventory is made for it.
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const QString type = QStringLiteral("Owner's phone");
    // Thirty notes of the type under test. The quote in the type's name must reach the report's
    // query intact, or the report would find no notes.
    ReportFixture::addSample(db, type, 30);
    // A second device, with a note of a different type. Its text C-77 must not appear in the
    // report of this type.
    const int other = ReportFixture::addDevice(db, QStringLiteral("other"), {}, QStringLiteral("10.9.9.9"));
    ReportFixture::addNote(db, other, QStringLiteral("contract"), QStringLiteral("C-77"));
    // An SQLite inventory is named by its path, as an operator types it; a PostgreSQL one, whose
    // string holds a password, comes from the environment.
    const bool sqlite = GetParam() == DbEngine::SQLite;
    const QStringList connection = sqlite ? QStringList {inventory.sqliteFile()} : QStringList();
    const QString variable = sqlite ? QString() : inventory.connectionString();

    const QString file = inventory.folder() + QStringLiteral("/phones.pdf");
    // The connection, if given, comes first, then the type, then the output file.
    const AdminRun run = reportRun(connection + QStringList {type, file}, variable);
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    // A successful report prints nothing on standard error.
    EXPECT_TRUE(run.err.isEmpty()) << run.err.toStdString();
    const QList<PdfPage> pages = readPdf(file);
    // At least two pages, so the thirty notes run past one page and the page break is exercised.
    ASSERT_GE(pages.size(), 2);
    // The summary line gives the number of pages the PDF actually has, and the number of notes
    // printed.
    EXPECT_TRUE(run.out.contains(QStringLiteral("Wrote %1 pages with 30 notes").arg(pages.size())))
        << run.out.toStdString();
    QStringList words;
    for (const PdfPage& page : pages) {
        // Each page starts with the report's title.
        EXPECT_TRUE(page.text().startsWith(QLatin1String("Asset report"))) << page.text().toStdString();
        words += page.text().split(QLatin1Char(' '));
    }
    // Each word of each note must occur exactly once across all pages, so no note is lost at a
    // page break or printed twice.
    for (int i = 0; i < 30; ++i)
        for (const QString& word : ReportFixture::noteText(i).split(QLatin1Char(' ')))
            EXPECT_EQ(words.count(word), 1) << word.toStdString();
    EXPECT_FALSE(words.contains(QLatin1String("C-77")));

    // A type that no device has.
    const QString empty = inventory.folder() + QStringLiteral("/empty.pdf");
    const AdminRun none
        = reportRun(connection + QStringList {QStringLiteral("no such type"), empty}, variable);
    ASSERT_EQ(none.exitCode, 0) << none.err.toStdString();
    const QList<PdfPage> emptyPages = readPdf(empty);
    // An empty report still writes one page.
    ASSERT_EQ(emptyPages.size(), 1);
    // The header, the headings and the footer; the footer's date and time are the tool's own.
    QStringList emptyWords = emptyPages[0].text().split(QLatin1Char(' '));
    // Printed starts the footer's stamp. That word and the two after it are cut, so the rest of
    // the page can be compared exactly.
    const qsizetype printed = emptyWords.indexOf(QStringLiteral("Printed"));
    ASSERT_GE(printed, 0) << emptyPages[0].text().toStdString();
    emptyWords.remove(printed, 3);
    // What remains is the title, the column headings and the page number, with no rows.
    EXPECT_EQ(emptyWords.join(QLatin1Char(' ')),
        QStringLiteral("Asset report Type Information Device name Site name IP Address Page 1"));
}

// One instance of the report suite per engine in TempInventory::engines, each named by engineName.
INSTANTIATE_TEST_SUITE_P(
    Engines, VigiloAdminReport, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

// Each failing report exits with its case's status and message and writes nothing on standard
// output, and no case leaves a PDF in the folder.
TEST(VigiloAdmin, ReportFailuresSayWhatFailedAndWriteNothing)
{
    TempInventory inventory(DbEngine::SQLite);
    inventory.connection();
    // A second SQLite inventory, made empty. It is opened below with openForCreate, so its file
    // exists, and the case using it expects the message that the file holds no inventory.
    TempInventory bare(DbEngine::SQLite, TempInventory::Contents::Empty);
    {
        DbConnection connection;
        connection.setConnectionString(bare.connectionString());
        connection.openForCreate();
    }
    const QString folder = inventory.folder();
    struct Case {
        QStringList arguments;
        int exitCode;
        QString message;
    };
    // Cases: a missing database file, named in the message; a file without the inventory's tables;
    // an output file in a missing folder, named in the message; an output path that is a folder;
    // an unknown provider, named in the message; and a command line without the PDF argument,
    // which is usage, status 2.
    const QList<Case> cases {
        {{folder + QStringLiteral("/missing.db"), QStringLiteral("t"), folder + QStringLiteral("/a.pdf")}, 1,
            folder + QStringLiteral("/missing.db")},
        {{bare.sqliteFile(), QStringLiteral("t"), folder + QStringLiteral("/b.pdf")}, 1,
            QStringLiteral("holds no inventory")},
        {{inventory.sqliteFile(), QStringLiteral("t"), folder + QStringLiteral("/no/such/folder/c.pdf")}, 1,
            folder + QStringLiteral("/no/such/folder/c.pdf")},
        {{inventory.sqliteFile(), QStringLiteral("t"), folder}, 1, QStringLiteral("it is a folder")},
        {{QStringLiteral("Provider=Nonsense"), QStringLiteral("t"), folder + QStringLiteral("/d.pdf")}, 1,
            QStringLiteral("Nonsense")},
        {{inventory.sqliteFile(), QStringLiteral("t")}, 2, QStringLiteral("Usage: vigilo-admin report")},
    };
    for (const Case& c : cases) {
        // reportRun also removes the display variables, as in the successful report test.
        const AdminRun run = reportRun(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.arguments.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
    }
    // Not even a run that fails late may leave a partial PDF behind.
    EXPECT_EQ(QDir(folder).entryList({QStringLiteral("*.pdf")}), QStringList());
}

// Reads a whole file. A failed open is recorded as a failure, and the empty array it then returns
// makes the caller's comparison fail as well.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
}

// Replaces the file's contents. ASSERT is allowed here because the function returns void, and on
// failure it only leaves this helper, not the calling test.
void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly)) << path.toStdString();
    file.write(bytes);
}

// Export, import and add tests, one instance per engine.
class VigiloAdminDevices : public ::testing::TestWithParam<DbEngine>
{
};

// Export, import into an empty inventory, export again: the same file, whatever the values hold.
TEST_P(VigiloAdminDevices, ExportImportExportGivesTheSameFile)
{
    // Source and target are two separate inventories of the same engine.
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory source(GetParam());
    TempInventory target(GetParam());
    Devices::Device router {QStringLiteral("192.168.1.1"), 120, 1};
    // A comma inside the name, which needs CSV quoting to survive the round trip, and a non-ASCII
    // letter, which must stay UTF-8.
    router.name = QStringLiteral(u"Router, Zürich");
    router.site = QStringLiteral("Basement");
    router.role = QStringLiteral("Core");
    router.serviceProgram = QStringLiteral("xdg-open");
    // Double quotes, a percent escape, a backslash, braces and the word NULL: each must come back
    // as plain text, not as an escape sequence or a database null.
    router.parameters = QStringLiteral("http://192.168.1.1/?a=\"b c\"&d=%20\\{x} NULL");
    Devices::insert(source.connection(), router);
    // A host name rather than an address, with an interval of 0.
    Devices::insert(source.connection(), {QStringLiteral("printer-east.example.org"), 0});
    // The 3 given here appears as 1 in the export's AcceptSlow column, as the expected line below
    // shows.
    Devices::Device slowFlag {QStringLiteral("10.0.0.3"), 4000, 3};
    Devices::insert(source.connection(), slowFlag);
    // Texts a spreadsheet would take for formulas go out and come back as they are.
    Devices::Device formulas {QStringLiteral("10.0.0.4"), 0};
    formulas.name = QStringLiteral("-1 below");
    formulas.serviceProgram = QStringLiteral("@prog");
    formulas.parameters = QStringLiteral("=HYPERLINK(\"http://x/\";\"+1\")");
    Devices::insert(source.connection(), formulas);
    // An IPv6 address, and a link-local one with a zone. The % of the zone must reach the CSV and
    // come back as written.
    Devices::insert(source.connection(), {QStringLiteral("2001:db8::1"), 60});
    Devices::Device linkLocal {QStringLiteral("fe80::1%eth0"), 60};
    linkLocal.name = QStringLiteral("switch eth0");
    Devices::insert(source.connection(), linkLocal);

    const QString first = source.folder() + QStringLiteral("/devices.csv");
    const AdminRun exported = admin({QStringLiteral("export"), source.connectionString(), first});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    const QByteArray file = fileBytes(first);
    // The header names every column in a fixed order, and each line ends with CR LF.
    EXPECT_TRUE(file.startsWith("IPAddress,DeviceName,SiteName,Role,ServiceProgram,Parametres,PingInterval,"
                                "AcceptSlow,LastPing,PingedAt,NextPing\r\n"));
    // A device with no name set exports its address as the name. Empty text fields are written as
    // nothing between the commas, without quotes.
    EXPECT_TRUE(file.contains("\r\n10.0.0.3,10.0.0.3,,,,,4000,1,,,\r\n")) << file.toStdString();
    EXPECT_TRUE(file.contains("\r\nfe80::1%eth0,switch eth0,,,,,60,0,,,\r\n")) << file.toStdString();

    const AdminRun imported = admin({QStringLiteral("import"), target.connectionString(), first});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    // All six devices inserted above are new to the empty target, so nothing is updated.
    EXPECT_EQ(imported.out, QStringLiteral("Added 6 devices and updated 0.\n"));
    const AdminRun again = admin({QStringLiteral("export"), target.connectionString(), QStringLiteral("-")});
    ASSERT_EQ(again.exitCode, 0) << again.err.toStdString();
    // The second export, written to standard output, must have the same bytes as the first file;
    // this is the round-trip check.
    EXPECT_EQ(again.out.toUtf8(), file);
    // Without the safe option, formula-like texts are written as stored. Only the field with
    // quotes and a semicolon is quoted, and its inner quotes are doubled.
    EXPECT_TRUE(file.contains(
        "\r\n10.0.0.4,-1 below,,,@prog,\"=HYPERLINK(\"\"http://x/\"\";\"\"+1\"\")\",0,0,,,\r\n"))
        << file.toStdString();

    // Exported from the source again, this time with the option that guards texts a spreadsheet
    // would take as formulas.
    const AdminRun safe = admin({QStringLiteral("export"), source.connectionString(), QStringLiteral("-"),
        QStringLiteral("--safe-for-spreadsheets")});
    ASSERT_EQ(safe.exitCode, 0) << safe.err.toStdString();
    // Each formula-like text gets a leading apostrophe, inside the quotes where the field is
    // quoted.
    EXPECT_TRUE(safe.out.contains(QStringLiteral(
        "\r\n10.0.0.4,'-1 below,,,'@prog,\"'=HYPERLINK(\"\"http://x/\"\";\"\"+1\"\")\",0,0,,,\r\n")))
        << safe.out.toStdString();
    // Only those values change.
    EXPECT_EQ(safe.out.count(u'\''), 3) << safe.out.toStdString();
}

// One device from the command line, in order on one inventory: the values checked as the import
// checks a line, the address read as the server reads it, the texts without the blanks around
// them, the stamps of the user at the time of the run; whatever is refused writes nothing.
TEST_P(VigiloAdminDevices, AddTakesOneDeviceAsTheImportTakesALine)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    // One inventory, shared by all cases in order, so the device count after each case depends on
    // the cases before it.
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const QString connection = inventory.connectionString();
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The expected creating and modifying user is the connection string's User ID when it has one,
    // and otherwise the name given here in NWUsername.
    environment.insert(QStringLiteral("NWUsername"), QStringLiteral("adder"));
    const QString configuredUser = ConnectionString(connection).value(QStringLiteral("User ID"));
    const QString user = configuredUser.isEmpty() ? QStringLiteral("adder") : configuredUser;
    struct Case {
        QStringList arguments;
        int exitCode;
        QString said;
        int devices;
    };
    const Case cases[] = {
        {{QStringLiteral(" 127.0.0.1 "), QStringLiteral(" This machine "), QStringLiteral("--interval"),
             QStringLiteral("60"), QStringLiteral("--site"), QStringLiteral("Hall "),
             QStringLiteral("--role"), QStringLiteral("Core")},
            0, QStringLiteral("pinged every 60 seconds"), 1},
        {{QStringLiteral("localhost"), QStringLiteral("Loop")}, 0,
            QStringLiteral("with no ping interval is not pinged"), 2},
        {{QStringLiteral("127.0.0.1"), QStringLiteral("again")}, 1,
            QStringLiteral("ADDRESS 127.0.0.1 is in the inventory already (device \"This machine\")"), 2},
        {{QStringLiteral("LOCALHOST"), QStringLiteral("again")}, 1,
            QStringLiteral("in the inventory already"), 2},
        {{QStringLiteral("10.0.0.300"), QStringLiteral("n")}, 1, QStringLiteral("ADDRESS is \"10.0.0.300\""),
            2},
        {{QStringLiteral("10.0.0.9"), QStringLiteral("it's")}, 1,
            QStringLiteral("NAME holds the character '"), 2},
        {{QStringLiteral("10.0.0.9"), QStringLiteral("   ")}, 1, QStringLiteral("NAME is empty"), 2},
        {{QStringLiteral("10.0.0.9"), QStringLiteral("n"), QStringLiteral("--interval"),
             QStringLiteral("-5")},
            2, QStringLiteral("--interval is \"-5\""), 2},
        {{QStringLiteral("10.0.0.9"), QStringLiteral("n"), QStringLiteral("--interval"),
             QStringLiteral("soon")},
            2, QStringLiteral("the interval is a whole number of seconds"), 2},
        {{QStringLiteral("10.0.0.9"), QStringLiteral("n"), QStringLiteral("--ping")}, 2,
            QStringLiteral("Unknown option 'ping'"), 2},
        {{QStringLiteral("10.0.0.9"), QStringLiteral("n"), QStringLiteral("extra")}, 2,
            QStringLiteral("Usage: vigilo-admin add"), 2},
    };
    // Day counts taken before and after all runs, which bracket the creation stamp of the first
    // device.
    const double before = nowDayCount();
    for (const Case& c : cases) {
        const AdminRun run
            = admin(QStringList {QStringLiteral("add"), connection} + c.arguments, {}, environment);
        const std::string name = c.arguments.join(u'|').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << name << ": " << run.err.toStdString();
        // A success's message is on standard output, a refusal's on standard error.
        EXPECT_TRUE((c.exitCode == 0 ? run.out : run.err).contains(c.said))
            << name << ": " << QString(run.out + run.err).toStdString();
        // Counted after every case, so a refused run that wrote anything shows up at once.
        EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from AssetList")), c.devices) << name;
    }
    const double after = nowDayCount();

    // Ordered by AutoInc: the device of the first case, then localhost.
    DbRows rows
        = db.run(QStringLiteral("select IPAddress, IPValue, DeviceName, SiteName, Role, PingInterval, "
                                "CreatedBy, ModifiedBy, CreatedDate, ModifiedDate from AssetList "
                                "order by AutoInc"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(rows.value(1).toLongLong(), 2130706433);
    EXPECT_EQ(rows.value(2).toString(), QStringLiteral("This machine"));
    // The site as given, without its trailing blank.
    EXPECT_EQ(rows.value(3).toString(), QStringLiteral("Hall"));
    EXPECT_EQ(rows.value(4).toString(), QStringLiteral("Core"));
    EXPECT_EQ(rows.value(5).toInt(), 60);
    // The same user is stored as creator and as modifier.
    EXPECT_EQ(rows.value(6).toString(), user);
    EXPECT_EQ(rows.value(7).toString(), user);
    EXPECT_GE(rows.value(8).toDouble(), before);
    EXPECT_LE(rows.value(8).toDouble(), after);
    // A new row's modified stamp equals its created stamp.
    EXPECT_EQ(rows.value(9).toDouble(), rows.value(8).toDouble());
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toString(), QStringLiteral("localhost"));
    EXPECT_EQ(rows.value(5).toInt(), 0);
    // Site and role that were not given are stored as null, not as empty text.
    EXPECT_TRUE(rows.value(3).isNull() && rows.value(4).isNull());
}

// One instance of the devices suite per engine.
INSTANTIATE_TEST_SUITE_P(
    Engines, VigiloAdminDevices, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

// An import with any bad line writes nothing. An address already present is refused unless
// --update is given. --dry-run reports counts without writing.
TEST(VigiloAdmin, ImportChecksBeforeItWritesAndUpdatesOnlyWhenAsked)
{
    TempInventory inventory(DbEngine::SQLite);
    Devices::Device pinged {QStringLiteral("10.0.0.1"), 60};
    // A last-ping time, so that the export's LastPing column can be checked.
    pinged.lastPing = toDayCount(QDateTime(QDate(2026, 3, 1), QTime(14, 5)));
    Devices::insert(inventory.connection(), pinged);
    const QString file = inventory.folder() + QStringLiteral("/in.csv");
    const QString db = inventory.sqliteFile();
    // The device count, read again through the test's own connection at each call.
    const auto devices = [&inventory] {
        return Devices::count(inventory.connection(), QStringLiteral("select count(*) from AssetList"));
    };

    const AdminRun exported = admin({QStringLiteral("export"), db, QStringLiteral("-")});
    // The interval 60, AcceptSlow 0, LastPing as an ISO date and time to the second, and PingedAt
    // and NextPing empty.
    EXPECT_TRUE(exported.out.endsWith(QStringLiteral(",60,0,2026-03-01T14:05:00,,\r\n")))
        << exported.out.toStdString();

    writeBytes(file, "IPAddress,DeviceName,PingInterval\r\n10.0.0.9,new,60\r\n10.0.0.8,bad,soon\r\n");
    const AdminRun refused = admin({QStringLiteral("import"), db, file});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("line 3, column PingInterval: is \"soon\"")))
        << refused.err.toStdString();
    EXPECT_EQ(devices(), 1);

    // The first data line is a new device; the second names the address already in the inventory.
    writeBytes(file, "IPAddress,DeviceName\r\n10.0.0.9,new\r\n10.0.0.1,renamed\r\n");
    const AdminRun existing = admin({QStringLiteral("import"), db, file});
    EXPECT_EQ(existing.exitCode, 1);
    EXPECT_TRUE(existing.err.contains(
        QStringLiteral("line 3, column IPAddress: 10.0.0.1 is in the inventory already")))
        << existing.err.toStdString();
    // --dry-run together with --update: counts of what would happen, and nothing written.
    const AdminRun dryRun = admin(
        {QStringLiteral("import"), db, file, QStringLiteral("--dry-run"), QStringLiteral("--update")});
    EXPECT_EQ(dryRun.exitCode, 0) << dryRun.err.toStdString();
    EXPECT_TRUE(dryRun.out.startsWith(QStringLiteral("Would add 1 device and update 1")))
        << dryRun.out.toStdString();
    EXPECT_EQ(devices(), 1);
    const AdminRun updated = admin({QStringLiteral("import"), db, file, QStringLiteral("--update")});
    EXPECT_EQ(updated.exitCode, 0) << updated.err.toStdString();
    EXPECT_EQ(updated.out, QStringLiteral("Added 1 device and updated 1.\n"));
    // The update renamed the device and kept its interval of 60, although the file has no
    // PingInterval column.
    EXPECT_EQ(Devices::count(inventory.connection(),
                  QStringLiteral(
                      "select count(*) from AssetList where DeviceName = 'renamed' and PingInterval = 60")),
        1);
}

// What is not a device file ends at once with a reason: nothing read without end, nothing that waits.
TEST(VigiloAdmin, ImportRefusesWhatIsNoFileAndStopsEarlyInWhatIsNoText)
{
    TempInventory inventory(DbEngine::SQLite);
    const QString db = inventory.sqliteFile();
    const QString fifo = inventory.folder() + QStringLiteral("/pipe.csv");
    // A FIFO that no program writes to. Opening it for reading would block until a writer came, so
    // the import must say what it is without waiting on it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    // 500 lines whose AcceptSlow value is neither 0 nor 1, to show that the list of problems is
    // cut short.
    QByteArray bad = "IPAddress,DeviceName,AcceptSlow\n";
    for (int i = 0; i < 500; ++i)
        bad += "host" + QByteArray::number(i) + ",d,maybe\n";
    const QString badFile = inventory.folder() + QStringLiteral("/bad.csv");
    writeBytes(badFile, bad);
    struct Case {
        const char* name;
        // "<" names what standard input is; the file argument is then "-".
        QString file;
        QString input;
        const char* message;
    };
    const Case cases[] = {
        {"a folder", inventory.folder(), {}, "it is a folder, not a regular file"},
        {"a named pipe without a writer", fifo, {}, "it is a named pipe, not a regular file"},
        {"a device", QStringLiteral("/dev/zero"), {}, "it is a device, not a regular file"},
        {"zeros on standard input", QStringLiteral("-"), QStringLiteral("/dev/zero"),
            "line 1: holds a NUL byte"},
        {"random bytes on standard input", QStringLiteral("-"), QStringLiteral("/dev/urandom"), "line "},
        {"500 bad lines", badFile, {},
            "  line 51, column AcceptSlow: is \"maybe\"; it is 0 or 1\n  and 450 more problems\n"},
    };
    const QString program = TestPaths::program(QStringLiteral("vigilo-admin"));
    for (const Case& c : cases) {
        // The shell redirects standard input from the case's source (/dev/null when there is none)
        // and then execs the program, which is $0, as import with db and the file as arguments.
        const ProcessRunner::Result run = ProcessRunner::run(QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), QStringLiteral("exec \"$0\" import \"$1\" \"$2\" < \"$3\""), program, db,
                c.file, c.input.isEmpty() ? QStringLiteral("/dev/null") : c.input},
            60000);
        // ASSERT, because a run that hangs has no stream worth checking.
        ASSERT_TRUE(run.finished) << c.name << ": did not end within 60 s";
        const QString err = QString::fromUtf8(run.standardError);
        EXPECT_EQ(run.exitCode, 1) << c.name;
        EXPECT_TRUE(err.contains(QString::fromUtf8(c.message))) << c.name << ": " << err.toStdString();
        // However bad the input, standard error stays within ProblemsKept lines plus two, so the
        // output does not grow with the input.
        EXPECT_LE(err.count(u'\n'), DeviceImport::ProblemsKept + 2) << c.name;
    }
    // No case wrote a device.
    EXPECT_EQ(Devices::count(inventory.connection(), QStringLiteral("select count(*) from AssetList")), 0);
}

TEST(VigiloAdmin, BackupCopiesAConsistentInventoryWhileItIsWrittenAndNeverOverwrites)
{
    // Three devices committed before the backup.
    TempInventory inventory(DbEngine::SQLite);
    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3"})
        Devices::insert(inventory.connection(), {QString::fromLatin1(address)});
    const QString copy = inventory.folder() + QStringLiteral("/copy.db");

    // Another program is in the middle of a write: the copy waits for nothing and holds none of it.
    DbConnection writer;
    writer.setConnectionString(inventory.connectionString());
    writer.open();
    // The backup runs while another connection holds an open transaction on the file. The
    // 60-second bound in admin turns a backup that waited for that transaction into a failure.
    writer.inTransaction(
        [&] {
            Devices::insert(writer, {QStringLiteral("10.0.0.4")});
            const AdminRun run = admin({QStringLiteral("backup"), inventory.sqliteFile(), copy});
            EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        },
        QStringLiteral("a write"));
    DbConnection restored;
    restored.setConnectionString(QStringLiteral("Provider=SQLite;Data Source=") + copy);
    restored.open();
    // Three devices: the one inserted inside the transaction is not in the copy.
    EXPECT_EQ(Devices::count(restored, QStringLiteral("select count(*) from AssetList")), 3);
    // SQLite's integrity check returns a single row, ok, for an undamaged file.
    DbRows check = restored.run(QStringLiteral("pragma integrity_check"));
    ASSERT_TRUE(check.next());
    EXPECT_EQ(check.value(0).toString(), QStringLiteral("ok"));
    restored.close();

    // The copy's bytes, kept to show that the refused second backup left it untouched.
    const QByteArray before = fileBytes(copy);
    const AdminRun again = admin({QStringLiteral("backup"), inventory.sqliteFile(), copy});
    // An existing target is refused with status 1 and never overwritten.
    EXPECT_EQ(again.exitCode, 1);
    EXPECT_TRUE(again.err.contains(QStringLiteral("exists already"))) << again.err.toStdString();
    EXPECT_EQ(fileBytes(copy), before);

    // backup of a PostgreSQL inventory exits 1 with a message that names pg_dump, and creates no
    // file.
    const AdminRun postgres
        = admin({QStringLiteral("backup"), QStringLiteral("Provider=PostgreSQL;Server=127.0.0.1;Database=x"),
            inventory.folder() + QStringLiteral("/pg.db")});
    EXPECT_EQ(postgres.exitCode, 1);
    EXPECT_TRUE(postgres.err.contains(QStringLiteral("pg_dump"))) << postgres.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(inventory.folder() + QStringLiteral("/pg.db")));
}

} // namespace

namespace
{

// History and maintenance tests; SetUp skips an engine that is unavailable before the test body
// runs.
class VigiloAdminHistory : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override { SKIP_UNLESS_ENGINE_AVAILABLE(GetParam()); }
};

// One instance per engine.
INSTANTIATE_TEST_SUITE_P(
    Engines, VigiloAdminHistory, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

// Every row of a table, every column as text, in key order.
QStringList tableText(DbConnection& connection, const QString& table,
    const QString& order = QStringLiteral("AutoInc"), const QString& columns = QStringLiteral("*"))
{
    DbQuery query(&connection);
    // QString::arg with three arguments fills %1, %2 and %3 in order, so the statement reads:
    // select the columns from the table, ordered as asked.
    query.setSql(QStringLiteral("select %3 from %1 order by %2").arg(table, order, columns));
    query.open();
    QStringList rows;
    for (; !query.eof(); query.next()) {
        QStringList fields;
        for (int i = 0; i < query.fieldCount(); ++i)
            fields << query.fieldName(i) + u'=' + query.value(query.fieldName(i)).toString();
        rows << fields.join(u';');
    }
    return rows;
}

} // namespace

// An inventory of an earlier installation, devices and notes in it, and one with the hours but not
// the days: upgrade adds what is missing and leaves every row as it was; a second upgrade changes
// nothing.
TEST_P(VigiloAdminHistory, UpgradeAddsTheHistoryAndKeepsEveryRow)
{
    // EarlierTables has no history tables at all. Tables has them, and PingDays is dropped below
    // to leave the hours without the days.
    const struct {
        TempInventory::Contents contents;
        bool hours;
        const char* added;
    } cases[] = {
        {TempInventory::Contents::EarlierTables, false,
            "Added the latency history tables PingHours and PingDays"},
        {TempInventory::Contents::Tables, true, "Added the latency history table PingDays"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.added);
        TempInventory inventory(GetParam(), c.contents);
        DbConnection& db = inventory.connection();
        for (int i = 0; i < 3; ++i) {
            // Three devices, each with one note and, where hours are wanted, 30 hour rows: 3 × 30
            // = 90 rows.
            const int key = Devices::insert(db,
                {QStringLiteral("10.0.0.%1").arg(i + 1), 60, i % 2, {}, 46000.5,
                    QStringLiteral("device %1").arg(i), QStringLiteral("site"), QStringLiteral("router"),
                    46000.75});
            Devices::addNote(db, key, QStringLiteral("Phone"), QStringLiteral("555-%1").arg(i));
            for (qint64 hour = 0; c.hours && hour < 30; ++hour)
                db.execute(HistoryRows::inserting(db,
                               QStringLiteral(
                                   "insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, "
                                   "MaxMs, LastMs) values (?, ?, 4, 3, 0.5, ?, 2.25, 1.5)")),
                    {key, 490000 + hour, 1.75 + double(hour)});
        }
        // Leaves PingHours without PingDays, so upgrade has only the day table to add.
        if (c.hours)
            db.execute(QStringLiteral("drop table PingDays"));
        // Snapshots taken before upgrade, compared with the same tables after it.
        const QStringList devices = tableText(db, QStringLiteral("AssetList"));
        const QStringList notes = tableText(db, QStringLiteral("AddInfo"));
        const QStringList hours = c.hours
            ? tableText(db, QStringLiteral("PingHours"), QStringLiteral("DeviceID, UtcHour"))
            : QStringList();

        const AdminRun upgraded = admin({QStringLiteral("upgrade"), inventory.connectionString()});
        EXPECT_EQ(upgraded.exitCode, 0) << upgraded.err.toStdString();
        EXPECT_TRUE(upgraded.out.startsWith(QLatin1String(c.added))) << upgraded.out.toStdString();
        EXPECT_TRUE(LatencyHistory::exists(db));
        EXPECT_TRUE(LatencyHistory::hasDays(db));
        EXPECT_TRUE(PingServers::exists(db));
        // PingServers and PingAcks are reported as added only for the earlier inventory; the
        // Tables inventory has them already.
        EXPECT_EQ(upgraded.out.contains(QLatin1String("Added the table PingServers")), !c.hours)
            << upgraded.out.toStdString();
        EXPECT_TRUE(Acknowledgements::exists(db));
        EXPECT_TRUE(MaintenanceWindows::exists(db));
        EXPECT_EQ(upgraded.out.contains(QLatin1String("Added the table PingAcks")), !c.hours)
            << upgraded.out.toStdString();
        // Every row of devices, notes and hours reads the same after upgrade.
        EXPECT_EQ(tableText(db, QStringLiteral("AssetList")), devices);
        EXPECT_EQ(tableText(db, QStringLiteral("AddInfo")), notes);
        EXPECT_EQ(tableText(db, QStringLiteral("PingHours"), QStringLiteral("DeviceID, UtcHour")), hours);
        // Guards the comparison: with 90 rows in the Tables case, equal lists mean the hours were
        // kept, not that both lists are empty.
        EXPECT_EQ(hours.size(), c.hours ? 90 : 0);

        // A second upgrade finds everything present and reports that it already exists.
        const AdminRun again = admin({QStringLiteral("upgrade"), inventory.connectionString()});
        EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
        EXPECT_TRUE(again.out.contains(QLatin1String("already exists"))) << again.out.toStdString();
    }
}

// Maintenance windows as a user adds, lists and removes them: a one-off window of a device and a
// weekly one of a site, kept in the zone of the machine; what cannot be stored is refused with the
// exit status that says why, and nothing is written then.
TEST_P(VigiloAdminHistory, MaintenanceAddsListsAndRemovesWindows)
{
    // One inventory for all runs, in order.
    TempInventory inventory(GetParam());
    Devices::insert(inventory.connection(), {QStringLiteral("10.0.0.1")});
    QProcessEnvironment berlin = QProcessEnvironment::systemEnvironment();
    // A fixed time zone for the program. The weekly window is stored and printed with it.
    berlin.insert(QStringLiteral("TZ"), QStringLiteral("Europe/Berlin"));
    const QString connection = inventory.connectionString();
    const QString m = QStringLiteral("maintenance");
    // The runs go in order on one inventory. The two windows get ids 1 and 2, and the later list
    // and remove runs depend on them. A device or window that is not there exits 1; a bad option
    // value or action exits 2.
    const struct {
        QStringList arguments;
        int exitCode;
        QStringList out;
        const char* err;
    } runs[] = {
        {{m, connection, QStringLiteral("add"), QStringLiteral("--device"), QStringLiteral("10.0.0.1"),
             QStringLiteral("--from"), QStringLiteral("2025-03-30 01:00"), QStringLiteral("--to=2025-03-30 04:00"),
             QStringLiteral("--comment"), QStringLiteral("disk swap")},
            0, {QStringLiteral("Added the maintenance window 1: once 2025-03-30 01:00 – 2025-03-30 04:00")}, ""},
        {{m, connection, QStringLiteral("add"), QStringLiteral("--site"), QStringLiteral("Branch"),
             QStringLiteral("--days"), QStringLiteral("Sat-Sun"), QStringLiteral("--hours"),
             QStringLiteral("22:00-06:00")},
            0, {QStringLiteral("Added the maintenance window 2: weekly Sat,Sun 22:00–06:00 (Europe/Berlin)")}, ""},
        {{m, connection, QStringLiteral("add"), QStringLiteral("--device"), QStringLiteral("10.9.9.9"),
             QStringLiteral("--days"), QStringLiteral("Sun"), QStringLiteral("--hours"), QStringLiteral("01:00-02:00")},
            1, {}, "no device at 10.9.9.9"},
        {{m, connection, QStringLiteral("add"), QStringLiteral("--site"), QStringLiteral("Branch"),
             QStringLiteral("--days"), QStringLiteral("Funday"), QStringLiteral("--hours"), QStringLiteral("01:00-02:00")},
            2, {}, "--days takes days"},
        {{m, connection, QStringLiteral("add"), QStringLiteral("--site"), QStringLiteral("Branch"),
             QStringLiteral("--from"), QStringLiteral("2025-03-30 04:00"), QStringLiteral("--to"),
             QStringLiteral("2025-03-30 01:00")},
            2, {}, "--to must be after --from"},
        {{m, connection, QStringLiteral("pause")}, 2, {}, "ACTION must be list, add or remove"},
        {{m, connection, QStringLiteral("list")}, 0,
            {QStringLiteral("1\tdevice 10.0.0.1\tonce 2025-03-30 01:00 – 2025-03-30 04:00\tdisk swap"),
                QStringLiteral("2\tsite Branch\tweekly Sat,Sun 22:00–06:00 (Europe/Berlin)\t")},
            ""},
        {{m, connection, QStringLiteral("remove"), QStringLiteral("--id"), QStringLiteral("1")}, 0,
            {QStringLiteral("Removed the maintenance window 1.")}, ""},
        {{m, connection, QStringLiteral("remove"), QStringLiteral("--id"), QStringLiteral("1")}, 1, {},
            "there is no maintenance window 1"},
        {{m, connection, QStringLiteral("list"), QStringLiteral("--site"), QStringLiteral("Branch")}, 0,
            {QStringLiteral("2\tsite Branch\tweekly Sat,Sun 22:00–06:00 (Europe/Berlin)\t")}, ""},
    };
    for (const auto& run : runs) {
        // The trace names the arguments after the command and the connection.
        SCOPED_TRACE(run.arguments.mid(2).join(u' ').toStdString());
        const AdminRun result = admin(run.arguments, QString(), berlin);
        EXPECT_EQ(result.exitCode, run.exitCode) << result.err.toStdString();
        // Output lines are compared as a list with blank lines dropped; an empty list for a
        // failure means nothing on standard output.
        EXPECT_EQ(result.out.split(u'\n', Qt::SkipEmptyParts), run.out);
        // An empty err text is contained in any text, so a successful run checks nothing on
        // standard error here.
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(run.err))) << result.err.toStdString();
    }
}

// A device that does not answer is acknowledged with the user's name and a comment, as the client
// does it; one that answers is refused, and --withdraw takes an acknowledgement back.
TEST_P(VigiloAdminHistory, AckAcknowledgesADeviceThatDoesNotAnswer)
{
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    // The device whose acknowledgements the runs change. The second device differs from it in the
    // fifth value passed to the helper, and the cases expect the first not to answer and the
    // second to answer.
    const int silent = Devices::insert(db, {QStringLiteral("10.0.0.1"), 60, 0, {}, 46000.5,
        QStringLiteral("switch"), QStringLiteral("site"), {}, 46000.75});
    Devices::insert(db, {QStringLiteral("10.0.0.2"), 60, 0, {}, 46000.75, QStringLiteral("printer"),
        QStringLiteral("site"), {}, 46000.75});
    QProcessEnvironment alice = QProcessEnvironment::systemEnvironment();
    // The user name that the acknowledgement records.
    alice.insert(QStringLiteral("NWUsername"), QStringLiteral("alice"));
    const QString a = QStringLiteral("ack");
    const QString connection = inventory.connectionString();
    // Runs in order; each one lists the standing acknowledgements expected after it.
    const struct {
        QStringList arguments;
        int exitCode;
        const char* out;
        const char* err;
        QStringList acknowledged; // "device by: comment" after the run
    } runs[] = {
        {{a, connection, QStringLiteral("10.0.0.1"), QStringLiteral("--comment"), QStringLiteral("on it")}, 0,
            "Acknowledged switch (10.0.0.1) as alice: on it.\n", "",
            {QStringLiteral("%1 alice: on it").arg(silent)}},
        {{a, connection, QStringLiteral("10.0.0.2")}, 1, "", "printer (10.0.0.2) answers",
            {QStringLiteral("%1 alice: on it").arg(silent)}},
        {{a, connection, QStringLiteral("10.0.0.9")}, 1, "", "no device at 10.0.0.9",
            {QStringLiteral("%1 alice: on it").arg(silent)}},
        {{a, connection, QStringLiteral("10.0.0.1"), QStringLiteral("--withdraw")}, 0,
            "Withdrew the acknowledgement of switch (10.0.0.1).\n", "", {}},
        {{a, connection, QStringLiteral("10.0.0.1"), QStringLiteral("--withdraw")}, 1, "", "is not acknowledged",
            {}},
    };
    for (const auto& run : runs) {
        SCOPED_TRACE(run.arguments.mid(2).join(u' ').toStdString());
        // Every run uses the same environment, so the same user.
        const AdminRun result = admin(run.arguments, QString(), alice);
        EXPECT_EQ(result.exitCode, run.exitCode) << result.err.toStdString();
        EXPECT_EQ(result.out, QString::fromUtf8(run.out));
        EXPECT_TRUE(result.err.contains(QString::fromUtf8(run.err))) << result.err.toStdString();
        QStringList acknowledged;
        // Reads the standing acknowledgements after each run; a refused run must leave them as
        // they were.
        for (const Acknowledgements::Ack& ack : Acknowledgements::standing(db))
            acknowledged << QStringLiteral("%1 %2: %3").arg(ack.device).arg(ack.by, ack.comment);
        EXPECT_EQ(acknowledged, run.acknowledged);
    }
}

namespace
{

// The history tables as the previous version made them: on SQLite with row ids and an index on
// the time, on PostgreSQL one table of hours.
QStringList previousHistoryTables(DbEngine engine)
{
    // PostgreSQL spells the floating type double precision; SQLite takes double.
    const QString real
        = engine == DbEngine::PostgreSQL ? QStringLiteral("double precision") : QStringLiteral("double");
    // A BRIN index on PostgreSQL, a plain index on SQLite.
    const QString index = engine == DbEngine::PostgreSQL ? QStringLiteral("using brin ") : QString();
    return {QStringLiteral(
                "create table PingHours (DeviceID integer not null, UtcHour bigint not null, Sent integer "
                "not null default 0, Answered integer not null default 0, MinMs %1, SumMs %1 not null "
                "default 0, MaxMs %1, LastMs %1, primary key (DeviceID, UtcHour))")
                .arg(real),
        QStringLiteral("create index PingHours_UtcHour on PingHours %1(UtcHour)").arg(index),
        QStringLiteral(
            "create table PingDays (DeviceID integer not null, UtcDay integer not null, Sent integer "
            "not null default 0, Answered integer not null default 0, MinMs %1, SumMs %1 not null "
            "default 0, MaxMs %1, primary key (DeviceID, UtcDay))")
            .arg(real),
        QStringLiteral("create index PingDays_UtcDay on PingDays %1(UtcDay)").arg(index)};
}

} // namespace

// An inventory whose history tables the previous version made, hours of three days and days in
// them: upgrade brings them to this version's layout in place and every row reads as before; a
// second upgrade changes nothing.
TEST_P(VigiloAdminHistory, UpgradeConvertsThePreviousLayoutAndKeepsEveryRow)
{
    // No history tables at first; the statements below make them in the previous layout.
    TempInventory inventory(GetParam(), TempInventory::Contents::EarlierTables);
    DbConnection& db = inventory.connection();
    for (const QString& statement : previousHistoryTables(GetParam()))
        db.execute(statement);
    // Today's day number, derived from the current hour.
    const qint64 today = LatencyHistory::dayOf(LatencyHistory::hourOf(QDateTime::currentDateTime()));
    for (qint64 key = 1; key <= 3; ++key) {
        // From hour 20 of the day before yesterday up to the start of today: 4 + 24 = 28 hours per
        // device, so 3 × 28 = 84 rows.
        for (qint64 hour = LatencyHistory::firstHourOf(today - 2) + 20;
             hour < LatencyHistory::firstHourOf(today); ++hour)
            db.execute(QStringLiteral(
                           "insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs, "
                           "LastMs) values (?, ?, 4, ?, ?, ?, 2.25, ?)"),
                {key, hour, key == 3 ? 0 : 3, key == 3 ? QVariant() : QVariant(0.5), 1.75 + double(hour % 7),
                    key == 3 ? QVariant() : QVariant(1.5)});
        // One folded day per device, twenty days back.
        db.execute(
            QStringLiteral("insert into PingDays (DeviceID, UtcDay, Sent, Answered, MinMs, SumMs, MaxMs) "
                           "values (?, ?, 96, 90, 0.125, 180.5, 12.75)"),
            {key, today - 20});
    }
    // The times as every reader reads them, in milliseconds (SQLite stores them converted).
    const QString hourColumns
        = QStringLiteral("DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs, LastMs");
    const QString dayColumns = QStringLiteral("DeviceID, UtcDay, Sent, Answered, MinMs, SumMs, MaxMs");
    const QStringList hours
        = tableText(db, QStringLiteral("PingHours"), QStringLiteral("DeviceID, UtcHour"), hourColumns);
    const QStringList days
        = tableText(db, QStringLiteral("PingDays"), QStringLiteral("DeviceID, UtcDay"), dayColumns);
    // Guards the comparison with the 84 rows worked out above.
    ASSERT_EQ(hours.size(), 3 * 28);

    const AdminRun upgraded = admin({QStringLiteral("upgrade"), inventory.connectionString()});
    EXPECT_EQ(upgraded.exitCode, 0) << upgraded.err.toStdString();
    // PostgreSQL converts only the hour table, and SQLite converts both.
    EXPECT_TRUE(upgraded.out.contains(QLatin1String(GetParam() == DbEngine::PostgreSQL
            ? "Converted the latency history table PingHours to the layout of this version, every row kept"
            : "Converted the latency history tables PingHours and PingDays to the layout of this version, "
              "every "
              "row kept")))
        << upgraded.out.toStdString();
    EXPECT_EQ(
        tableText(db, QStringLiteral("PingHours"), QStringLiteral("DeviceID, UtcHour"), hourColumns), hours);
    EXPECT_EQ(
        tableText(db, QStringLiteral("PingDays"), QStringLiteral("DeviceID, UtcDay"), dayColumns), days);
    if (GetParam() == DbEngine::PostgreSQL) {
        // The hour table is partitioned after conversion.
        EXPECT_TRUE(LatencyHistory::partitioned(db));
        // Each day with hours has its partition, nothing is left in the default one.
        EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from PingHourRows_Default")), 0);
        // Day today-2 holds hours 20 to 23, which is 4 per device and 12 for three devices.
        EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from PingHourRows_D%1").arg(today - 2)),
            3 * 4);
    } else {
        // Both tables are now WITHOUT ROWID tables, found by their stored SQL.
        EXPECT_EQ(Devices::count(db,
                      QStringLiteral("select count(*) from sqlite_master where tbl_name in "
                                     "('PingHours', 'PingDays') and sql like '%without rowid'")),
            2);
        // The stored times' unit is read back from the database.
        EXPECT_EQ(LatencyHistory::timeUnit(db), LatencyHistory::TimeUnit::Microseconds);
    }

    // A second upgrade converts nothing.
    const AdminRun again = admin({QStringLiteral("upgrade"), inventory.connectionString()});
    EXPECT_EQ(again.exitCode, 0) << again.err.toStdString();
    EXPECT_TRUE(again.out.contains(QLatin1String("already exists"))) << again.out.toStdString();
}

// The hours of one device as CSV, oldest first, within the hours asked for; an hour without an
// answer has no times. Devices at other addresses do not count.
TEST_P(VigiloAdminHistory, LatencyPrintsTheHoursOfADeviceAsCsv)
{
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const int device = Devices::insert(db, {QStringLiteral("10.0.0.1")});
    const int other = Devices::insert(db, {QStringLiteral("10.0.0.2")});
    // The current UTC hour number; the rows below are placed relative to it.
    const qint64 now = LatencyHistory::hourOf(QDateTime::currentDateTime());
    const QString insert = HistoryRows::inserting(db,
        QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs) "
                       "values (?, ?, ?, ?, ?, ?, ?)"));
    // The hour now-30 lies outside the default window. The hour now-2 is inside it, with an
    // average of 3600 / 180 = 20.000 ms. The hour now has no answers, so its min, average and max
    // are empty.
    db.execute(insert, {device, now - 30, 240, 240, 1.0, 480.0, 3.0});
    db.execute(insert, {device, now - 2, 240, 180, 1.5, 3600.0, 45.25});
    db.execute(insert,
        {device, now, 10, 0, QVariant(QMetaType::fromType<double>()), 0.0,
            QVariant(QMetaType::fromType<double>())});
    // Another device's hour, which must not appear.
    db.execute(insert, {other, now - 1, 240, 240, 9.0, 2400.0, 11.0});
    // Formats an hour number as its ISO start time, as the CSV prints it.
    const auto hour = [](qint64 h) { return LatencyHistory::hourStart(h).toString(Qt::ISODate); };

    const AdminRun day
        = admin({QStringLiteral("latency"), inventory.connectionString(), QStringLiteral("10.0.0.1")});
    EXPECT_EQ(day.exitCode, 0) << day.err.toStdString();
    // Oldest first, with three decimals for every time.
    EXPECT_EQ(day.out,
        QStringLiteral("hour,sent,answered,min_ms,avg_ms,max_ms\n") + hour(now - 2)
            + QStringLiteral(",240,180,1.500,20.000,45.250\n") + hour(now) + QStringLiteral(",10,0,,,\n"));

    const AdminRun longer = admin({QStringLiteral("latency"), inventory.connectionString(),
        QStringLiteral("10.0.0.1"), QStringLiteral("--hours"), QStringLiteral("31")});
    EXPECT_EQ(longer.exitCode, 0) << longer.err.toStdString();
    // With 31 hours, the row from 30 hours ago appears: 480 / 240 = 2.000 ms.
    EXPECT_TRUE(longer.out.contains(hour(now - 30) + QStringLiteral(",240,240,1.000,2.000,3.000\n")))
        << longer.out.toStdString();

    // An IPv6 device is found by any spelling of its address.
    const int six = Devices::insert(db, {QStringLiteral("2001:db8::1")});
    db.execute(insert, {six, now, 4, 4, 0.5, 2.0, 0.5});
    // Upper case, zero groups and a leading-zero group must still find the device stored as
    // 2001:db8::1.
    const AdminRun spelled = admin({QStringLiteral("latency"), inventory.connectionString(),
        QStringLiteral("2001:DB8:0:0::0001"), QStringLiteral("--hours"), QStringLiteral("1")});
    EXPECT_EQ(spelled.exitCode, 0) << spelled.err.toStdString();
    // An average of 2.0 / 4 = 0.500 ms.
    EXPECT_EQ(spelled.out,
        QStringLiteral("hour,sent,answered,min_ms,avg_ms,max_ms\n") + hour(now)
            + QStringLiteral(",4,4,0.500,0.500,0.500\n"));
}

// With --days, one line per UTC day: a folded day and the hours of it not folded yet add up,
// today's hours make today's line, days before the ones asked for are left out; without the day
// table the hours alone.
TEST_P(VigiloAdminHistory, LatencyPrintsDaysOfFoldedRowsAndHours)
{
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const int device = Devices::insert(db, {QStringLiteral("10.0.0.1")});
    const qint64 now = LatencyHistory::hourOf(QDateTime::currentDateTime());
    // The day number of the current hour.
    const qint64 today = LatencyHistory::dayOf(now);
    const QString insertDay = HistoryRows::inserting(db,
        QStringLiteral("insert into PingDays (DeviceID, UtcDay, Sent, Answered, MinMs, SumMs, MaxMs) "
                       "values (?, ?, ?, ?, ?, ?, ?)"));
    const QString insertHour = HistoryRows::inserting(db,
        QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, MaxMs) "
                       "values (?, ?, ?, ?, ?, ?, ?)"));
    // Day today-40 lies before the 21 days asked for (today-20 through today) and must not show.
    db.execute(insertDay, {device, today - 40, 5760, 5760, 0.25, 11520.0, 9.5});
    db.execute(insertDay, {device, today - 20, 5760, 5000, 0.5, 12500.0, 30.125});
    // Two hours of day today-20 that are not folded yet, one without answers.
    db.execute(insertHour,
        {device, LatencyHistory::firstHourOf(today - 20) + 23, 240, 0,
            QVariant(QMetaType::fromType<double>()), 0.0, QVariant(QMetaType::fromType<double>())});
    db.execute(
        insertHour, {device, LatencyHistory::firstHourOf(today - 20) + 22, 240, 240, 0.125, 480.0, 45.0});
    db.execute(insertHour, {device, now, 10, 10, 1.0, 12.5, 2.0});
    // Formats a day number as the ISO start of its first hour.
    const auto day = [](qint64 d) {
        return LatencyHistory::hourStart(LatencyHistory::firstHourOf(d)).toString(Qt::ISODate);
    };

    // With the day table, and without it: the hours alone.
    for (const QString& firstLine : {QStringLiteral(",6240,5240,0.125,2.477,45.000\n"),
             QStringLiteral(",480,240,0.125,2.000,45.000\n")}) {
        // First pass, with PingDays: 5760 + 240 + 240 = 6240 sent and 5000 + 0 + 240 = 5240
        // answered. The average is (12500 + 480) / 5240 = 2.477, the minimum 0.125 and the maximum
        // 45. Second pass, with no day table: the hours alone, 480 sent, 240 answered and 480 /
        // 240 = 2.000.
        const AdminRun run = admin({QStringLiteral("latency"), inventory.connectionString(),
            QStringLiteral("10.0.0.1"), QStringLiteral("--days"), QStringLiteral("21")});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Today's line: an average of 12.5 / 10 = 1.250.
        EXPECT_EQ(run.out,
            QStringLiteral("hour,sent,answered,min_ms,avg_ms,max_ms\n") + day(today - 20) + firstLine
                + day(today) + QStringLiteral(",10,10,1.000,1.250,2.000\n"));
        // Dropped at the end of the first pass, so the second pass runs without a day table; if
        // exists makes the second drop harmless.
        db.execute(QStringLiteral("drop table if exists PingDays"));
    }
}

// What latency refuses, with the reason and the exit status.
TEST_P(VigiloAdminHistory, LatencyRefusesWhatItCannotAnswer)
{
    // An inventory with history tables, and one in the earlier layout without them, each with one
    // device.
    TempInventory withHistory(GetParam());
    Devices::insert(withHistory.connection(), {QStringLiteral("10.0.0.1")});
    TempInventory earlier(GetParam(), TempInventory::Contents::EarlierTables);
    Devices::insert(earlier.connection(), {QStringLiteral("10.0.0.1")});
    const QString address = QStringLiteral("10.0.0.1");
    struct Case {
        QStringList arguments;
        int exitCode;
        QString message;
    };
    // An unknown address or missing history exits 1, and the missing history points to upgrade. A
    // zero --hours, a bad --days, both options together, and a missing address all exit 2.
    const Case cases[] = {
        {{withHistory.connectionString(), QStringLiteral("10.9.9.9")}, 1,
            QStringLiteral("no device has the address")},
        {{earlier.connectionString(), address}, 1, QStringLiteral("vigilo-admin upgrade")},
        {{withHistory.connectionString(), address, QStringLiteral("--hours"), QStringLiteral("0")}, 2,
            QStringLiteral("--hours")},
        {{withHistory.connectionString(), address, QStringLiteral("--days"), QStringLiteral("x")}, 2,
            QStringLiteral("--days takes")},
        {{withHistory.connectionString(), address, QStringLiteral("--days"), QStringLiteral("2"),
             QStringLiteral("--hours"), QStringLiteral("2")},
            2, QStringLiteral("do not go together")},
        {{withHistory.connectionString()}, 2, QStringLiteral("Usage")},
    };
    for (const Case& c : cases) {
        const AdminRun run = admin(QStringList {QStringLiteral("latency")} + c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.message.toStdString();
        EXPECT_TRUE(run.err.contains(c.message)) << run.err.toStdString();
        // No refusal prints the CSV header.
        EXPECT_FALSE(run.out.contains(QLatin1String("hour,"))) << run.out.toStdString();
    }
}

namespace
{

// vigilo-admin run as the user "nobody", who may only read what the test lets it.
AdminRun adminAsNobody(const QStringList& arguments)
{
    // setpriv sets the real and effective user and group ids to nobody and drops supplementary
    // groups before it executes the program.
    const QStringList switching {QStringLiteral("--reuid=%1").arg(OtherUser::NobodyId),
        QStringLiteral("--regid=%1").arg(OtherUser::NobodyId), QStringLiteral("--clear-groups"),
        QStringLiteral("--"), TestPaths::program(QStringLiteral("vigilo-admin"))};
    const ProcessRunner::Result result
        = ProcessRunner::run(QStringLiteral("setpriv"), switching + arguments, 60000);
    // EXPECT for the same reason as in admin: the function returns a value.
    EXPECT_TRUE(result.finished) << "vigilo-admin did not end within 60 s";
    return {
        result.exitCode, QString::fromUtf8(result.standardOutput), QString::fromUtf8(result.standardError)};
}

void allowAll(const QString& path, QFile::Permissions permissions)
{
    // Sets exactly these permissions, replacing the old ones; ASSERT ends only this helper on
    // failure.
    ASSERT_TRUE(QFile::setPermissions(path, permissions)) << path.toStdString();
}

} // namespace

// The commands that only read work for a user who may read the inventory's file and folder and
// write neither: with no program holding the file (SQLite cannot make its WAL index then) and
// with the server holding it open; they leave nothing behind in the folder.
TEST(VigiloAdmin, ReadingCommandsReadAnInventoryThatTheUserMayOnlyRead)
{
    // Switching to nobody needs rights the test may not have, and the test is skipped then.
    if (!OtherUser::canSwitch())
        GTEST_SKIP() << "needs root to run vigilo-admin as another user";
    QTemporaryDir dir;
    QTemporaryDir outputs;
    const QString db = dir.filePath(QStringLiteral("inventory.db"));
    const QString connectionString = ConnectionString::forSqliteFile(db);
    {
        // The inventory is filled in a scope of its own; the writing TempInventory ends before any
        // permission changes.
        TempInventory inventory(db);
        DbConnection& writer = inventory.connection();
        const int key = Devices::insert(writer, {QStringLiteral("10.0.0.1")});
        writer.execute(
            HistoryRows::inserting(writer,
                QStringLiteral("insert into PingHours (DeviceID, UtcHour, Sent, Answered, MinMs, SumMs, "
                               "MaxMs) values (?, ?, 240, 240, 1, 480, 3)")),
            {key, LatencyHistory::hourOf(QDateTime::currentDateTime())});
    }
    // The owner may read and write the file; the group and others may only read it.
    const QFile::Permissions readable
        = QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther;
    const QFile::Permissions enterable = readable | QFile::ExeOwner | QFile::ExeGroup | QFile::ExeOther;
    // Everyone may enter and list the inventory's folder, but only the owner may write it, so
    // nobody cannot create a journal, WAL or lock file there.
    allowAll(dir.path(), enterable);
    allowAll(db, readable);
    // The outputs folder may be written by everyone, so nobody can create the backup copies there.
    allowAll(outputs.path(), enterable | QFile::WriteGroup | QFile::WriteOther);
    const QStringList before = QDir(dir.path()).entryList(QDir::Files);
    // Before any run, the folder holds the database file alone.
    ASSERT_EQ(before, QStringList {QStringLiteral("inventory.db")});

    struct Case {
        QStringList arguments;
        QString output;
    };
    int copies = 0;
    // A function rather than a fixed list: each call makes a new copy name, since backup refuses
    // an existing target. copies counts the calls, so check can open the copy of its own round.
    const auto cases = [&] {
        const QString copy = outputs.filePath(QStringLiteral("copy-%1.db").arg(++copies));
        return QList<Case> {
            {{QStringLiteral("export"), db, QStringLiteral("-")}, QStringLiteral("\r\n10.0.0.1,")},
            {{QStringLiteral("latency"), db, QStringLiteral("10.0.0.1")},
                QStringLiteral(",240,240,1.000,2.000,3.000\n")},
            {{QStringLiteral("backup"), db, copy}, QStringLiteral("Copied ")},
        };
    };
    const auto check = [&](const QString& state) {
        for (const Case& c : cases()) {
            const AdminRun run = adminAsNobody(c.arguments);
            EXPECT_EQ(run.exitCode, 0) << state.toStdString() << ": " << run.err.toStdString();
            EXPECT_TRUE(run.out.contains(c.output)) << state.toStdString() << ": " << run.out.toStdString();
        }
        // Opens the copy made in this round, which must hold the one device.
        DbConnection copy;
        copy.setConnectionString(
            ConnectionString::forSqliteFile(outputs.filePath(QStringLiteral("copy-%1.db").arg(copies))));
        copy.open();
        EXPECT_EQ(Devices::count(copy, QStringLiteral("select count(*) from AssetList")), 1)
            << state.toStdString();
    };

    check(QStringLiteral("no program has the inventory open"));
    // The folder holds exactly what it held before: no -wal or -shm file is left by the reading
    // commands.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), before);

    // A connection that writes, as the server would hold one. Its write leaves an -shm file, so
    // the second round reads while a WAL index is present.
    DbConnection server;
    server.setConnectionString(connectionString);
    server.open();
    Devices::insert(server, {QStringLiteral("10.0.0.2")});
    // Deleted again, so the copy still holds one device.
    server.execute(QStringLiteral("delete from AssetList where IPAddress = '10.0.0.2'"));
    ASSERT_TRUE(QFileInfo::exists(db + QStringLiteral("-shm")));
    check(QStringLiteral("the server has the inventory open"));
}

// Where vigilo-admin finds the connection when the command line names none, and the warning for a
// password that every user sees on it.
TEST(VigiloAdmin, TheConnectionComesFromTheSettingsFileStandardInputOrTheEnvironment)
{
    TempInventory inventory(DbEngine::SQLite);
    Devices::insert(inventory.connection(), {QStringLiteral("10.0.0.1")});
    const QString folder = inventory.folder();
    // A relative Data Source is taken from the settings file's folder, as the programs take it.
    const QString ini = folder + QStringLiteral("/vigilo.ini");
    // The settings file holds the scrambled connection with a relative Data Source, and native
    // login switched on.
    SettingsFile::write(ini,
        SettingsFile::section(ConnectionSettings::Section,
            {ConnectionSettings::ConnectionStringKey + u'='
                    + ScrambleText(QStringLiteral("Provider=SQLite;Data Source=inventory.db")),
                ConnectionSettings::ServerNativeLoginKey + QStringLiteral("=1")}));
    // Runs start in this other folder, so a Data Source resolved against the working directory
    // would miss the inventory.
    const QString other = folder + QStringLiteral("/elsewhere");
    ASSERT_TRUE(QDir().mkpath(other));
    QProcessEnvironment plain = QProcessEnvironment::systemEnvironment();
    // VIGILO_CONNECTION is removed, so only the case's own source can give the connection.
    plain.remove(QStringLiteral("VIGILO_CONNECTION"));
    QProcessEnvironment withVariable = plain;
    withVariable.insert(QStringLiteral("VIGILO_CONNECTION"), inventory.connectionString());

    struct Case {
        QString name;
        QStringList arguments;
        QProcessEnvironment environment;
        QByteArray input;
        int exitCode;
        QString err;
    };
    const QString device = QStringLiteral("\r\n10.0.0.1,");
    // - as CONNECTION reads the connection from standard input; - as the export target is standard
    // output. With import, - as both CONNECTION and FILE would need standard input twice, which is
    // status 2. A path on the command line wins over the environment variable.
    const QList<Case> cases {
        {QStringLiteral("--ini"),
            {QStringLiteral("export"), QStringLiteral("--ini"), ini, QStringLiteral("-")}, plain, {}, 0, {}},
        {QStringLiteral("--ini=, as the last"),
            {QStringLiteral("export"), QStringLiteral("-"), QStringLiteral("--ini=") + ini}, plain, {}, 0,
            {}},
        {QStringLiteral("standard input"),
            {QStringLiteral("export"), QStringLiteral("-"), QStringLiteral("-")}, plain,
            inventory.connectionString().toUtf8() + "\n", 0, {}},
        {QStringLiteral("environment"), {QStringLiteral("export"), QStringLiteral("-")}, withVariable, {}, 0,
            {}},
        {QStringLiteral("command line over environment"),
            {QStringLiteral("export"), QStringLiteral("missing.db"), QStringLiteral("-")}, withVariable, {},
            1, QStringLiteral("missing.db")},
        {QStringLiteral("a password on the command line"),
            {QStringLiteral("export"), inventory.connectionString() + QStringLiteral(";Password=pw-secret-2"),
                QStringLiteral("-")},
            plain, {}, 0, QStringLiteral("warning: a password on the command line is seen by every user")},
        {QStringLiteral("empty standard input"),
            {QStringLiteral("export"), QStringLiteral("-"), QStringLiteral("-")}, plain, "\n", 1,
            QStringLiteral("Standard input gave no connection")},
        {QStringLiteral("both CONNECTION and --ini"),
            {QStringLiteral("export"), inventory.sqliteFile(), QStringLiteral("-"), QStringLiteral("--ini"),
                ini},
            plain, {}, 2, QStringLiteral("not both")},
        {QStringLiteral("both from standard input"),
            {QStringLiteral("import"), QStringLiteral("-"), QStringLiteral("-")}, plain,
            inventory.connectionString().toUtf8() + "\n", 2, QStringLiteral("not both")},
        {QStringLiteral("an unreadable settings file"),
            {QStringLiteral("export"), QStringLiteral("--ini"), folder + QStringLiteral("/none.ini"),
                QStringLiteral("-")},
            plain, {}, 1, QStringLiteral("none.ini")},
    };
    for (const Case& c : cases) {
        ProcessRunner runner;
        runner.setEnvironment(c.environment);
        runner.setWorkingDirectory(other);
        ASSERT_TRUE(runner.start(TestPaths::program(QStringLiteral("vigilo-admin")), c.arguments))
            << c.name.toStdString();
        // The case's bytes go to standard input, empty for the cases that do not read it.
        runner.writeInput(c.input);
        ASSERT_TRUE(runner.waitForExit(60000)) << c.name.toStdString();
        const QString out = QString::fromUtf8(runner.standardOutput());
        const QString err = QString::fromUtf8(runner.standardError());
        EXPECT_EQ(runner.exitCode(), c.exitCode) << c.name.toStdString() << ": " << err.toStdString();
        // The device line appears exactly when the run succeeds.
        EXPECT_EQ(out.contains(device), c.exitCode == 0) << c.name.toStdString() << ": " << out.toStdString();
        // A case with no expected text demands an empty standard error, so the successful sources
        // print no warning.
        EXPECT_TRUE(c.err.isEmpty() ? err.isEmpty() : err.contains(c.err))
            << c.name.toStdString() << ": " << err.toStdString();
        // The password must not be echoed on either stream, even when the warning about it is
        // printed.
        EXPECT_FALSE(QString(out + err).contains(QLatin1String("pw-secret-2"))) << c.name.toStdString();
    }
}

// Messages that say what is wrong: an interval that is a whole number but too large, a count of
// one, a full disk.
TEST(VigiloAdmin, MessagesNameTheCause)
{
    TempInventory inventory(DbEngine::SQLite);
    Devices::insert(inventory.connection(), {QStringLiteral("10.0.0.1")});
    const QString db = inventory.sqliteFile();
    const QString csv = inventory.folder() + QStringLiteral("/in.csv");
    struct Case {
        QByteArray file;
        QStringList arguments;
        int exitCode;
        QString text;
    };
    // 2147483647 is 2^31 − 1, the largest 32-bit signed integer; it is accepted, and one more
    // digit is refused as too large. A negative value gets the range message. The export case
    // writes no CSV and expects the count of devices written.
    const QList<Case> cases {
        {"IPAddress,DeviceName,PingInterval\r\n10.0.0.9,big,99999999999\r\n",
            {QStringLiteral("import"), db, csv}, 1,
            QStringLiteral(
                "is \"99999999999\", which is too large; the interval is at most 2147483647 seconds")},
        {"IPAddress,DeviceName,PingInterval\r\n10.0.0.9,neg,-1\r\n", {QStringLiteral("import"), db, csv}, 1,
            QStringLiteral("is \"-1\"; the interval is a whole number of seconds, 0 or more")},
        {"IPAddress,DeviceName,PingInterval\r\n10.0.0.9,top,2147483647\r\n",
            {QStringLiteral("import"), db, csv, QStringLiteral("--dry-run")}, 0,
            QStringLiteral("Would add 1 device and update 0")},
        {{}, {QStringLiteral("export"), db, inventory.folder() + QStringLiteral("/out.csv")}, 0,
            QStringLiteral("Wrote 1 device to ")},
    };
    for (const Case& c : cases) {
        // The CSV is rewritten for each case, and is empty for the export case.
        writeBytes(csv, c.file);
        const AdminRun run = admin(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << c.text.toStdString() << ": " << run.err.toStdString();
        // A success's text is on standard output, a failure's on standard error.
        EXPECT_TRUE((c.exitCode == 0 ? run.out : run.err).contains(c.text))
            << c.text.toStdString() << ": " << run.out.toStdString() << run.err.toStdString();
    }

    // A full disk behind standard output.
    const ProcessRunner::Result toFull = ProcessRunner::run(QStringLiteral("sh"),
        {QStringLiteral("-c"), QStringLiteral("exec \"$0\" export \"$1\" - > /dev/full"),
            TestPaths::program(QStringLiteral("vigilo-admin")), db},
        60000);
    ASSERT_TRUE(toFull.finished);
    EXPECT_EQ(toFull.exitCode, 1);
    EXPECT_TRUE(QString::fromUtf8(toFull.standardError)
                    .contains(QLatin1String("Cannot write to standard output: No space left on device")))
        << toFull.standardError.toStdString();

    // A full disk under a file: a small file system of the test's own, in a mount namespace of its
    // own.
    if (!OtherUser::canSwitch())
        GTEST_SKIP() << "needs root to mount a small file system";
    for (int i = 2; i < 400; ++i)
        Devices::insert(inventory.connection(), {QStringLiteral("10.0.%1.%2").arg(i / 250).arg(i % 250 + 1)});
    const QString full = inventory.folder() + QStringLiteral("/full");
    ASSERT_TRUE(QDir().mkpath(full));
    // unshare gives the shell a private mount namespace, so the 8 KiB tmpfs mounted over full is
    // seen only by that shell and the program it execs. sh is $0, followed by full, the program
    // and db as $1 to $3.
    const ProcessRunner::Result result = ProcessRunner::run(QStringLiteral("unshare"),
        {QStringLiteral("--mount"), QStringLiteral("--propagation"), QStringLiteral("private"),
            QStringLiteral("sh"), QStringLiteral("-c"),
            QStringLiteral(
                "mount -t tmpfs -o size=8k tmpfs \"$1\" && exec \"$2\" export \"$3\" \"$1/out.csv\""),
            QStringLiteral("sh"), full, TestPaths::program(QStringLiteral("vigilo-admin")), db},
        60000);
    ASSERT_TRUE(result.finished);
    // An error from unshare itself starts with its own name, which tells it apart from the
    // program's message.
    const QString err = QString::fromUtf8(result.standardError);
    // In a chroot, or a container without the right to make mounts, there is no namespace.
    if (err.startsWith(QLatin1String("unshare: ")))
        GTEST_SKIP() << "no mount namespace here: " << err.toStdString();
    // The failed write to the small file system must end in status 1, with the system's reason in
    // the message.
    EXPECT_EQ(result.exitCode, 1) << err.toStdString();
    EXPECT_TRUE(err.contains(QLatin1String("No space left on device"))) << err.toStdString();
}

// A role that may not use the history table is told so, by latency and by upgrade, instead of
// being sent to add a table that is there.
TEST_F(VigiloAdminPostgreSQL, ARoleWithoutRightsOnTheHistoryIsToldSo)
{
    TempInventory inventory(DbEngine::PostgreSQL);
    // One device, so that latency has an address to look up.
    Devices::insert(inventory.connection(), {QStringLiteral("10.0.0.1")});
    // The owner takes its own rights away, as a role that was never granted them has none.
    inventory.connection().execute(QStringLiteral("revoke all on PingHours from current_user"));
    // latency and upgrade both take the connection from the environment and must fail the same
    // way.
    for (const QStringList& arguments : {QStringList {QStringLiteral("latency"), QStringLiteral("10.0.0.1")},
             QStringList {QStringLiteral("upgrade")}}) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("VIGILO_CONNECTION"), inventory.connectionString());
        // VIGILO_CONNECTION carries the connection, so the arguments hold none.
        const AdminRun run = admin(arguments, QString(), environment);
        EXPECT_EQ(run.exitCode, 1) << arguments.first().toStdString();
        EXPECT_TRUE(
            run.err.contains(QLatin1String("has the table PingHours, but the role \"vigilo\" may not read "
                                           "or write it")))
            << run.err.toStdString();
        EXPECT_FALSE(run.err.contains(QLatin1String("adds it"))) << run.err.toStdString();
    }
}

// The password may stay out of every place another user can read: the settings file holds it
// scrambled, or PGPASSWORD gives it.
TEST_F(VigiloAdminPostgreSQL, ThePasswordComesFromTheSettingsFileOrPGPASSWORD)
{
    TempInventory inventory(DbEngine::PostgreSQL);
    Devices::insert(inventory.connection(), {QStringLiteral("10.0.0.1")});
    // A copy of the connection string with the password and user taken out; they go into separate
    // settings keys, the password scrambled.
    ConnectionString withoutPassword(inventory.connectionString());
    const QString password = withoutPassword.value(QStringLiteral("Password"));
    const QString user = withoutPassword.value(QStringLiteral("User ID"));
    withoutPassword.remove(QStringLiteral("Password"));
    withoutPassword.remove(QStringLiteral("User ID"));
    const QString ini = inventory.folder() + QStringLiteral("/vigilo.ini");
    SettingsFile::write(ini,
        SettingsFile::section(ConnectionSettings::Section,
            {ConnectionSettings::ConnectionStringKey + u'=' + ScrambleText(withoutPassword.toString()),
                ConnectionSettings::UserNameKey + u'=' + user,
                ConnectionSettings::PasswordKey + u'=' + ScrambleText(password)}));
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // PGPASSWORD is removed, so the first run's success can only come from the password in the
    // settings file.
    environment.remove(QStringLiteral("PGPASSWORD"));
    const AdminRun fromIni
        = admin({QStringLiteral("export"), QStringLiteral("--ini"), ini, QStringLiteral("-")}, QString(),
            environment);
    EXPECT_EQ(fromIni.exitCode, 0) << fromIni.err.toStdString();
    EXPECT_TRUE(fromIni.out.contains(QLatin1String("\r\n10.0.0.1,"))) << fromIni.out.toStdString();

    // The user is put back into the string; the password now comes only from PGPASSWORD.
    withoutPassword.setValue(QStringLiteral("User ID"), user);
    environment.insert(QStringLiteral("VIGILO_CONNECTION"), withoutPassword.toString());
    environment.insert(QStringLiteral("PGPASSWORD"), password);
    const AdminRun fromVariable
        = admin({QStringLiteral("export"), QStringLiteral("-")}, QString(), environment);
    EXPECT_EQ(fromVariable.exitCode, 0) << fromVariable.err.toStdString();
    EXPECT_TRUE(fromVariable.out.contains(QLatin1String("\r\n10.0.0.1,"))) << fromVariable.out.toStdString();
    // No warning is printed, since the command line holds no password.
    EXPECT_TRUE(fromVariable.err.isEmpty()) << fromVariable.err.toStdString();
}
