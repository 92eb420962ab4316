// vigilo-admin and the parents of devices, run as a user runs it: the parent command, the Parent
// column of the device files, and the table that upgrade adds.
#include "inventory/DayCount.h"
#include "inventory/DeviceParents.h"
#include "platform/db/DbConnection.h"
#include "tests/support/Devices.h"
#include "tests/support/PdfText.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempInventory.h"
#include "tests/support/TestPaths.h"

#include <QFile>

#include <vector>

#include <gtest/gtest.h>

namespace
{

// The outcome of one vigilo-admin run, both output streams decoded from UTF-8.
struct ParentsRun {
    int exitCode = -1;
    QString out;
    QString err;
};

// Runs the built vigilo-admin with the test's whole environment for up to 60 s. A run that does
// not end fails the test, but its result still goes back to the caller's checks.
ParentsRun parentsAdmin(const QStringList& arguments)
{
    const ProcessRunner::Result result
        = ProcessRunner::run(TestPaths::program(QStringLiteral("vigilo-admin")), arguments, 60000,
            QProcessEnvironment::systemEnvironment(), {});
    EXPECT_TRUE(result.finished) << "vigilo-admin did not end within 60 s";
    return {
        result.exitCode, QString::fromUtf8(result.standardOutput), QString::fromUtf8(result.standardError)};
}

// Turns the C-string tables of the cases into a QStringList, decoding UTF-8.
QStringList textList(const std::vector<const char*>& items)
{
    QStringList list;
    for (const char* item : items)
        list << QString::fromUtf8(item);
    return list;
}

// Every stored link as "child address > parent address", sorted.
QStringList storedLinks(DbConnection& connection)
{
    QStringList texts;
    DbRows rows = connection.run(QStringLiteral(
        "select AssetList.IPAddress, ParentAddress from DeviceParents join AssetList on AutoInc = DeviceID"));
    while (rows.next())
        texts << rows.value(0).toString() + QStringLiteral(" > ") + rows.value(1).toString();
    texts.sort();
    return texts;
}

class VigiloAdminParents : public ::testing::TestWithParam<DbEngine>
{
protected:
    // Every test of the suite is skipped on an engine that cannot run here, before any inventory
    // is made.
    void SetUp() override { SKIP_UNLESS_ENGINE_AVAILABLE(GetParam()); }
};

// Each test runs once per engine of TempInventory::engines, reported under that engine's name.
INSTANTIATE_TEST_SUITE_P(
    Engines, VigiloAdminParents, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

// In order on one inventory: a router, a switch behind it, a host behind the switch; what would
// close a circle is refused naming the chain, and nothing changes then.
TEST_P(VigiloAdminParents, SetsShowsAndClearsAndRefusesACycle)
{
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    for (const char* address : {"10.0.0.1", "10.0.0.2", "10.0.0.3", "2001:db8::1"})
        Devices::insert(db, {QString::fromLatin1(address), 60});
    // Each case runs one parent command and checks its exit code, a piece of its standard output
    // (exit 0) or standard error (otherwise), and then the full sorted set of links. The cases
    // share one inventory and run in order, so each case's links are those the earlier ones left.
    // Refusals exit 1; the case combining --set and --clear expects 2.
    const struct {
        std::vector<const char*> arguments;
        int exitCode;
        const char* said;
        std::vector<const char*> links;
    } cases[] = {
        {{"10.0.0.2", "--set", "10.0.0.1"}, 0, "10.0.0.2 (10.0.0.2) is behind 10.0.0.1 (10.0.0.1) now",
            {"10.0.0.2 > 10.0.0.1"}},
        {{"10.0.0.3", "--set", " 10.0.0.2 "}, 0, "is behind 10.0.0.2",
            {"10.0.0.2 > 10.0.0.1", "10.0.0.3 > 10.0.0.2"}},
        {{"10.0.0.1", "--set", "10.0.0.3"}, 1,
            "refused: 10.0.0.1 cannot be behind 10.0.0.3: 10.0.0.3 is behind 10.0.0.1 already "
            "(10.0.0.3 → 10.0.0.2 → 10.0.0.1); nothing was changed",
            {"10.0.0.2 > 10.0.0.1", "10.0.0.3 > 10.0.0.2"}},
        {{"10.0.0.1", "--set", "10.0.0.1"}, 1, "10.0.0.1 cannot be its own parent",
            {"10.0.0.2 > 10.0.0.1", "10.0.0.3 > 10.0.0.2"}},
        {{"10.0.0.1", "--set", "10.9.9.9"}, 1, "no device of the inventory has the address 10.9.9.9",
            {"10.0.0.2 > 10.0.0.1", "10.0.0.3 > 10.0.0.2"}},
        // Any spelling of an IPv6 address names the device, and is stored as AssetList has it.
        {{"2001:DB8:0::1", "--set", "10.0.0.1"}, 0, "is behind 10.0.0.1",
            {"10.0.0.2 > 10.0.0.1", "10.0.0.3 > 10.0.0.2", "2001:db8::1 > 10.0.0.1"}},
        {{"10.0.0.2"}, 0, "Parent  10.0.0.1 (10.0.0.1)\nBehind it:\n  10.0.0.3 (10.0.0.3)\n",
            {"10.0.0.2 > 10.0.0.1", "10.0.0.3 > 10.0.0.2", "2001:db8::1 > 10.0.0.1"}},
        {{"10.0.0.9"}, 1, "no device has the address \"10.0.0.9\"",
            {"10.0.0.2 > 10.0.0.1", "10.0.0.3 > 10.0.0.2", "2001:db8::1 > 10.0.0.1"}},
        {{"10.0.0.3", "--set", "10.0.0.1", "--clear"}, 2, "--set and --clear do not go together",
            {"10.0.0.2 > 10.0.0.1", "10.0.0.3 > 10.0.0.2", "2001:db8::1 > 10.0.0.1"}},
        {{"10.0.0.2", "--clear"}, 0, "10.0.0.2 (10.0.0.2) has no parent now",
            {"10.0.0.3 > 10.0.0.2", "2001:db8::1 > 10.0.0.1"}},
        // Without the link in between, the former cycle is a parent like any other.
        {{"10.0.0.1", "--set", "10.0.0.3"}, 0, "is behind 10.0.0.3",
            {"10.0.0.1 > 10.0.0.3", "10.0.0.3 > 10.0.0.2", "2001:db8::1 > 10.0.0.1"}},
    };
    for (const auto& c : cases) {
        // The parent command takes the connection string, then the device's address and its
        // options.
        const ParentsRun run = parentsAdmin(
            QStringList {QStringLiteral("parent"), inventory.connectionString()} + textList(c.arguments));
        const std::string name = textList(c.arguments).join(u' ').toStdString();
        EXPECT_EQ(run.exitCode, c.exitCode) << name << ": " << run.err.toStdString();
        // Success messages are looked for on standard output, refusals on standard error; the
        // failure message prints both.
        EXPECT_TRUE((c.exitCode == 0 ? run.out : run.err).contains(QString::fromUtf8(c.said)))
            << name << ": " << QString(run.out + run.err).toStdString();
        // Links are read back through the test's own connection after every run, so a refused case
        // shows that nothing was stored.
        EXPECT_EQ(storedLinks(db), textList(c.links)) << name;
    }
}

// The Parent column: exported where a device has a parent, imported again into an empty inventory
// to the same file; parents in the file or in the inventory are taken, others and circles are
// refused by line, and nothing is written then.
TEST_P(VigiloAdminParents, ParentColumnGoesOutAndComesBack)
{
    // Two inventories of one engine: source is exported, and the empty target receives the import,
    // so the round trip starts from no devices.
    TempInventory source(GetParam());
    TempInventory target(GetParam());
    DbConnection& db = source.connection();
    const int router = Devices::insert(db, {QStringLiteral("10.0.0.1"), 60});
    const int switched = Devices::insert(db, {QStringLiteral("10.0.0.2"), 60});
    const int host = Devices::insert(db, {QStringLiteral("host.example.org"), 60});
    // With interval 0; below, an imported file names it as a parent from the inventory.
    Devices::insert(db, {QStringLiteral("10.0.0.4"), 0});
    // A parent that was deleted: its device exports without one.
    const int orphan = Devices::insert(db, {QStringLiteral("10.0.0.8"), 0});
    ASSERT_EQ(DeviceParents::set(db, orphan, QStringLiteral("10.0.0.4")), QString());
    db.execute(
        QStringLiteral("update DeviceParents set ParentAddress = '10.0.0.99' where DeviceID = ?"), {orphan});
    ASSERT_EQ(DeviceParents::set(db, switched, QStringLiteral("10.0.0.1")), QString());
    ASSERT_EQ(DeviceParents::set(db, host, QStringLiteral("10.0.0.2")), QString());
    Q_UNUSED(router);

    const ParentsRun exported
        = parentsAdmin({QStringLiteral("export"), source.connectionString(), QStringLiteral("-")});
    ASSERT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    EXPECT_TRUE(exported.out.startsWith(
        QStringLiteral("IPAddress,DeviceName,SiteName,Role,ServiceProgram,Parametres,PingInterval,AcceptSlow,"
                       "Parent,LastPing,PingedAt,NextPing\r\n10.0.0.1,10.0.0.1,,,,,60,0,,,,\r\n"
                       "10.0.0.2,10.0.0.2,,,,,60,0,10.0.0.1,,,\r\n")))
        << exported.out.toStdString();
    // The file lies in target's folder and goes with it at the end.
    const QString file = target.folder() + QStringLiteral("/devices.csv");
    {
        // The block ends the QFile, so the file is written out before vigilo-admin reads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(exported.out.toUtf8());
    }
    const ParentsRun imported = parentsAdmin({QStringLiteral("import"), target.connectionString(), file});
    ASSERT_EQ(imported.exitCode, 0) << imported.err.toStdString();
    const ParentsRun again
        = parentsAdmin({QStringLiteral("export"), target.connectionString(), QStringLiteral("-")});
    // Exporting target again must give the same text as source's export, so the import kept every
    // row, column and parent.
    EXPECT_EQ(again.out, exported.out);
    // The orphan is still exported, but its dangling parent becomes an empty cell.
    EXPECT_TRUE(exported.out.contains(QStringLiteral("\r\n10.0.0.8,10.0.0.8,,,,,0,0,,,,\r\n")))
        << exported.out.toStdString();
    // So target holds only the two links whose parents exist; the orphan's link did not come
    // across.
    EXPECT_EQ(
        storedLinks(target.connection()), textList({"10.0.0.2 > 10.0.0.1", "host.example.org > 10.0.0.2"}));

    // Thirty devices in a circle: each is refused, its chain shown by its ends.
    QByteArray circle = "IPAddress,DeviceName,Parent\r\n";
    for (int i = 1; i <= 30; ++i)
        circle += QStringLiteral("10.0.8.%1,n%1,10.0.8.%2\r\n").arg(i).arg(i % 30 + 1).toUtf8();
    const struct {
        const char* name;
        QByteArray file;
        std::vector<const char*> options;
        int exitCode;
        const char* said;
    } cases[] = {
        {"a parent of the inventory and one of the file",
            "IPAddress,DeviceName,Parent\r\n10.0.1.1,a,10.0.0.4\r\n10.0.1.2,b,10.0.1.1\r\n", {}, 0,
            "Added 2 devices"},
        {"a parent nowhere", "IPAddress,DeviceName,Parent\r\n10.0.2.1,c,10.9.9.9\r\n", {}, 1,
            "line 2, column Parent: is 10.9.9.9, which is no device of the file or the inventory"},
        {"a circle in the file",
            "IPAddress,DeviceName,Parent\r\n10.0.3.1,d,10.0.3.2\r\n10.0.3.2,e,10.0.3.1\r\n", {}, 1,
            "line 2, column Parent: 10.0.3.1 cannot be behind 10.0.3.2: 10.0.3.2 is behind 10.0.3.1 already"},
        {"a circle through the inventory",
            "IPAddress,DeviceName,Parent\r\n10.0.0.1,router,host.example.org\r\n", {"--update"}, 1,
            "10.0.0.1 cannot be behind host.example.org: host.example.org is behind 10.0.0.1 already "
            "(host.example.org → 10.0.0.2 → 10.0.0.1)"},
        {"its own parent", "IPAddress,DeviceName,Parent\r\n10.0.5.1,f,10.0.5.1\r\n", {}, 1,
            "10.0.5.1 cannot be its own parent"},
        {"a long circle", circle, {}, 1,
            "line 31, column Parent: 10.0.8.30 cannot be behind 10.0.8.1: 10.0.8.1 is behind 10.0.8.30 "
            "already (10.0.8.1 → 10.0.8.2 → 10.0.8.3 → 10.0.8.4 → 10.0.8.5 → 10.0.8.6 → 10.0.8.7 → "
            "10.0.8.8 → 10.0.8.9 → 10.0.8.10 → … → 10.0.8.30)"},
        {"a parent that is no address", "IPAddress,DeviceName,Parent\r\n10.0.6.1,g,010.0.0.1\r\n", {}, 1,
            "line 2, column Parent: is \"010.0.0.1\""},
        // With updating, a blank cell takes the parent away.
        {"a blank parent on update", "IPAddress,DeviceName,Parent\r\nhost.example.org,host,\r\n",
            {"--update"}, 0, "updated 1"},
    };
    for (const auto& c : cases) {
        // The state before each import, compared with the state after a refused one.
        const QStringList before = storedLinks(db);
        const int devices = Devices::count(db, QStringLiteral("select count(*) from AssetList"));
        QFile out(file);
        // Truncate, so a shorter file does not keep the tail of the previous case's file.
        ASSERT_TRUE(out.open(QIODevice::WriteOnly | QIODevice::Truncate));
        out.write(c.file);
        // Closed, and so written out, before vigilo-admin reads it.
        out.close();
        const ParentsRun run = parentsAdmin(
            QStringList {QStringLiteral("import"), source.connectionString(), file} + textList(c.options));
        EXPECT_EQ(run.exitCode, c.exitCode) << c.name << ": " << run.err.toStdString();
        EXPECT_TRUE((c.exitCode == 0 ? run.out : run.err).contains(QString::fromUtf8(c.said)))
            << c.name << ": " << QString(run.out + run.err).toStdString();
        // Successful imports are not compared here; their effect shows in the final list of links.
        if (c.exitCode != 0) {
            EXPECT_EQ(storedLinks(db), before) << c.name;
            EXPECT_EQ(Devices::count(db, QStringLiteral("select count(*) from AssetList")), devices)
                << c.name;
        }
    }
    // After all cases: the first case's two links are added, host.example.org's link is gone
    // through the blank cell on update, and the orphan's dangling link is untouched.
    EXPECT_EQ(storedLinks(db),
        textList(
            {"10.0.0.2 > 10.0.0.1", "10.0.0.8 > 10.0.0.99", "10.0.1.1 > 10.0.0.4", "10.0.1.2 > 10.0.1.1"}));
}

// The report says which devices are unreachable behind a parent that is down, as the lists do.
TEST_P(VigiloAdminParents, TheReportSaysWhoIsBehindAParentThatIsDown)
{
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const double now = nowDayCount();
    // Router and Phone get a last ping an hour older than their pinged time; Camera has both at
    // now.
    const double red = addSeconds(now, -3600);
    Devices::insert(db,
        {.address = QStringLiteral("10.0.0.1"),
            .lastPing = red,
            .name = QStringLiteral("Router"),
            .pingedAt = now});
    const int phone = Devices::insert(db,
        {.address = QStringLiteral("10.0.0.2"),
            .lastPing = red,
            .name = QStringLiteral("Phone"),
            .pingedAt = now});
    const int camera = Devices::insert(db,
        {.address = QStringLiteral("10.0.0.3"),
            .lastPing = now,
            .name = QStringLiteral("Camera"),
            .pingedAt = now});
    // Both children are put behind Router and given the Owner note, the field the report is asked
    // for.
    for (const int device : {phone, camera}) {
        ASSERT_EQ(DeviceParents::set(db, device, QStringLiteral("10.0.0.1")), QString());
        Devices::addNote(db, device, QStringLiteral("Owner"), QStringLiteral("ops"));
    }
    const QString file = inventory.folder() + QStringLiteral("/owners.pdf");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // The report is drawn into a PDF, so the child process gets the offscreen Qt platform and
    // needs no display.
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const ProcessRunner::Result result
        = ProcessRunner::run(TestPaths::program(QStringLiteral("vigilo-admin")),
            {QStringLiteral("report"), inventory.connectionString(), QStringLiteral("Owner"), file}, 60000,
            environment, {});
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    const QList<PdfPage> pages = readPdf(file);
    ASSERT_EQ(pages.size(), 1);
    const QString text = pages[0].text();
    // Phone is marked unreachable behind its parent, and Camera, whose last ping is current, shows
    // with no parenthesis after its name.
    EXPECT_TRUE(text.contains(QStringLiteral("Phone (unreachable behind Router)"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Camera")) && !text.contains(QStringLiteral("Camera (")))
        << text.toStdString();
}

// An inventory of an earlier installation: devices without parents work as before, the parent
// command says what adds the table, a file naming parents is refused, upgrade adds the table.
TEST_P(VigiloAdminParents, AnEarlierInventoryIsToldAndUpgraded)
{
    // EarlierTables makes AssetList and AddInfo only, so DeviceParents is missing.
    TempInventory inventory(GetParam(), TempInventory::Contents::EarlierTables);
    DbConnection& db = inventory.connection();
    Devices::insert(db, {QStringLiteral("10.0.0.1"), 60});
    Devices::insert(db, {QStringLiteral("10.0.0.2"), 60});
    const QString connection = inventory.connectionString();
    const ParentsRun exported = parentsAdmin({QStringLiteral("export"), connection, QStringLiteral("-")});
    EXPECT_EQ(exported.exitCode, 0) << exported.err.toStdString();
    // Without the table, the export has no Parent column at all.
    EXPECT_FALSE(exported.out.contains(QStringLiteral("Parent"))) << exported.out.toStdString();
    const ParentsRun refused = parentsAdmin({QStringLiteral("parent"), connection, QStringLiteral("10.0.0.2"),
        QStringLiteral("--set"), QStringLiteral("10.0.0.1")});
    EXPECT_EQ(refused.exitCode, 1);
    EXPECT_TRUE(refused.err.contains(QStringLiteral("has no table DeviceParents for the parents of devices "
                                                    "(\"vigilo-admin upgrade\" adds it)")))
        << refused.err.toStdString();
    const QString file = inventory.folder() + QStringLiteral("/devices.csv");
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write("IPAddress,DeviceName,Parent\r\n10.0.0.3,c,10.0.0.1\r\n10.0.0.4,d,\r\n");
    out.close();
    const ParentsRun import = parentsAdmin({QStringLiteral("import"), connection, file});
    EXPECT_EQ(import.exitCode, 1);
    EXPECT_TRUE(import.err.contains(QStringLiteral("line 2, column Parent: "))
        && import.err.contains(QStringLiteral("upgrade")))
        << import.err.toStdString();

    // Runs on the same inventory and file as the refused import, so the only change between the
    // two imports is the added table.
    const ParentsRun upgraded = parentsAdmin({QStringLiteral("upgrade"), connection});
    EXPECT_EQ(upgraded.exitCode, 0) << upgraded.err.toStdString();
    EXPECT_TRUE(upgraded.out.contains(QStringLiteral("Added the table DeviceParents")))
        << upgraded.out.toStdString();
    EXPECT_TRUE(DeviceParents::exists(db));
    EXPECT_EQ(parentsAdmin({QStringLiteral("import"), connection, file}).exitCode, 0);
    EXPECT_EQ(storedLinks(db), textList({"10.0.0.3 > 10.0.0.1"}));
}

} // namespace
