// Device files read into the inventory, on both engines: what spreadsheets write, every refused
// value with its line and column and nothing written, updates, and a file too big for one
// statement.
#include "inventory/DeviceImport.h"

#include "platform/db/DbError.h"
#include "tests/support/Devices.h"
#include "tests/support/QStringPrinters.h"
#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

namespace
{

// Written by apply() as ModifiedBy and ModifiedDate of updated devices, as the update test reads
// back.
const QString User = QStringLiteral("importer");
constexpr double ImportTime = 46300.5;

// Runs every test once per engine listed by TempInventory::engines().
class DeviceImportTest : public ::testing::TestWithParam<DbEngine>
{
protected:
    void SetUp() override
    {
        SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
        // Each test gets its own temporary inventory, made only after the engine check, so db()
        // always has a connection to use.
        FInventory = std::make_unique<TempInventory>(GetParam());
    }

    DbConnection& db() { return FInventory->connection(); }

    // Every device as "address|name|site|role|program|parametres|interval|slow", NULL as <null>.
    QStringList devices()
    {
        // The eight columns follow the order of the pipe-joined text; ordering by AutoInc gives
        // the order rows went in, which for an import is the file's order.
        QStringList rows;
        DbRows row = db().run(
            QStringLiteral("select IPAddress, DeviceName, SiteName, Role, ServiceProgram, "
                           "Parametres, PingInterval, AcceptSlow from AssetList order by AutoInc"));
        while (row.next()) {
            QStringList values;
            for (int column = 0; column < 8; ++column)
                values.append(row.isNull(column) ? QStringLiteral("<null>") : row.value(column).toString());
            rows.append(values.join(u'|'));
        }
        return rows;
    }

    // Checks and writes; answers the problems, "" when the file went in.
    QString import(const QByteArray& file, bool updating = false)
    {
        // The constructor already checks the file against the inventory, so problems() is complete
        // before apply() runs.
        DeviceImport import(db(), file, updating);
        QStringList problems;
        for (const DeviceImportProblem& problem : import.problems())
            problems.append(problem.text());
        // apply() must write when no problem was found and throw DbError when one was; the two
        // EXPECTs catch either half going wrong.
        try {
            import.apply(User, ImportTime);
            EXPECT_TRUE(problems.isEmpty()) << "written despite " << problems.join(u'\n').toStdString();
        } catch (const DbError& error) {
            EXPECT_FALSE(problems.isEmpty()) << "refused without a problem: " << error.what();
        }
        // Problems are joined by newlines; an empty string means the file went in.
        return problems.join(u'\n');
    }

    // Recreated in every SetUp, so no device carries over between tests.
    std::unique_ptr<TempInventory> FInventory;
};

TEST_P(DeviceImportTest, TakesWhatSpreadsheetsWrite)
{
    struct Case {
        const char* name;
        QByteArray file;
        QStringList devices;
    };
    // Expected row for the first three cases: the quoted comma stays in the name, the blank site
    // becomes NULL, and interval and flag default to 0.
    const QString router = QStringLiteral("10.0.0.1|Router, main|<null>|<null>|<null>|<null>|0|0");
    const Case cases[] = {
        {"byte-order mark, CRLF, columns in another order, blank optional texts",
            "\xEF\xBB\xBF"
            "DeviceName,SiteName,IPAddress\r\n\"Router, main\", ,10.0.0.1\r\n",
            {router}},
        {"last line without a line end", "IPAddress,DeviceName\n10.0.0.1,\"Router, main\"", {router}},
        {"header names in any case, blank interval and flag are 0",
            "ipaddress,DEVICENAME,PingInterval,AcceptSlow\n10.0.0.1,\"Router, main\",,\n", {router}},
        {"doubled quotes in the parametres, the ping columns not read",
            "IPAddress,DeviceName,Role,ServiceProgram,Parametres,PingInterval,AcceptSlow,LastPing,PingedAt,"
            "NextPing\n"
            "printer1,\"Big, one\",Printers,xdg-open,\"http://printer1/?q=\"\"a "
            "b\"\"\",120,1,2026-01-02T03:04:05,x,\n",
            {QStringLiteral("printer1|Big, one|<null>|Printers|xdg-open|http://printer1/?q=\"a b\"|120|1")}},
        {"a header line only", "IPAddress,DeviceName\r\n", {}},
    };
    for (const Case& c : cases) {
        // Each case starts on an empty table, so the expected list is the whole of AssetList.
        db().execute(QStringLiteral("delete from AssetList"));
        EXPECT_EQ(import(c.file), QString()) << c.name;
        EXPECT_EQ(devices(), c.devices) << c.name;
    }
}

TEST_P(DeviceImportTest, RefusesEachBadValueNamingLineAndColumnAndWritesNothing)
{
    // An existing device, so the inventory-duplicate case has something to hit and the comparison
    // with before shows the table untouched.
    Devices::Device there {QStringLiteral("10.9.9.9")};
    there.name = QStringLiteral("There already");
    Devices::insert(db(), there);
    const QStringList before = devices();
    // A sound device first, so that "nothing written" means something.
    const QByteArray header = "IPAddress,DeviceName,SiteName,Role,ServiceProgram,PingInterval,AcceptSlow\r\n"
                              "10.0.0.1,Fine,,,,0,0\r\n";
    struct Case {
        QByteArray row;
        const char* problem;
    };
    const Case cases[] = {
        {"10.0.0.2,Bad 'name',,,,0,0", "line 3, column DeviceName: holds the character '"},
        {"10.0.0.2,Name,,Core%,,0,0", "line 3, column Role: holds the character %"},
        {"10.0.0.2,Name,\"two\nlines\",,,0,0", "line 3, column SiteName: holds a line break"},
        {"10.0.0.2,Name," + QByteArray(101, 's') + ",,,0,0", "line 3, column SiteName: has 101 characters"},
        {"10.0.0.2,Name,,,," + QByteArray("x"), "line 3: has 6 fields; the header names 7"},
        {"10.0.0.2,Name,,," + QByteArray(256, 'p') + ",0,0", "line 3, column ServiceProgram: has 256"},
        {",Name,,,,0,0", "line 3, column IPAddress: is empty"},
        {"2001:db8::1::2,Name,,,,0,0", "line 3, column IPAddress: is \"2001:db8::1::2\"; it holds a colon"},
        {"fe80::1,Name,,,,0,0", "line 3, column IPAddress: is \"fe80::1\"; a link-local address needs"},
        {"2001:db8::1%eth0,Name,,,,0,0",
            "line 3, column IPAddress: is \"2001:db8::1%eth0\"; only a link-local"},
        {"10.0.0.2%eth0,Name,,,,0,0", "line 3, column IPAddress: holds the character %"},
        {"10.0.0.2,,,,,0,0", "line 3, column DeviceName: is empty"},
        {"10.0.0.2,Name,,,,abc,0", "line 3, column PingInterval: is \"abc\""},
        {"10.0.0.2,Name,,,,-1,0", "line 3, column PingInterval: is \"-1\""},
        {"10.0.0.2,Name,,,,1.5,0", "line 3, column PingInterval: is \"1.5\""},
        {"10.0.0.2,Name,,,,0,2", "line 3, column AcceptSlow: is \"2\""},
        {"10.0.0.2,Name,,,,0,yes", "line 3, column AcceptSlow: is \"yes\""},
        {"10.0.0.1,Again,,,,0,0", "line 3, column IPAddress: 10.0.0.1 is on line 2 as well"},
        {"10.9.9.9,Name,,,,0,0",
            "line 3, column IPAddress: 10.9.9.9 is in the inventory already (device \"There already\")"},
        {"10.0.0.2,\"Name\"x,,,,0,0", "line 3: text after the closing quotation mark"},
        {"10.0.0.2,\"never closed,,,,0,0", "line 3: a quoted field that is never closed"},
        {"10.0.0.2,\xFF,,,,0,0", "line 3: the file is not UTF-8 text"},
    };
    for (const Case& c : cases) {
        const QString problems = import(header + c.row + "\r\n");
        EXPECT_TRUE(problems.contains(QString::fromUtf8(c.problem)))
            << c.row.toStdString() << " gave: " << problems.toStdString();
        EXPECT_EQ(devices(), before) << c.row.toStdString();
    }

    struct HeaderCase {
        QByteArray file;
        const char* problem;
    };
    const HeaderCase headers[] = {
        {"IPAddress,DeviceName,Colour\n1.2.3.4,a,red\n", "line 1, column Colour: is no column of a device"},
        {"IPAddress,SiteName\n1.2.3.4,a\n", "line 1, column DeviceName: is missing from the header"},
        {"IPAddress,DeviceName,ipaddress\n1.2.3.4,a,b\n", "line 1, column IPAddress: is named twice"},
        {"", "line 1: the file is empty"},
    };
    for (const HeaderCase& c : headers) {
        const QString problems = import(c.file);
        EXPECT_TRUE(problems.contains(QString::fromUtf8(c.problem)))
            << c.file.toStdString() << " gave: " << problems.toStdString();
        EXPECT_EQ(devices(), before) << c.file.toStdString();
    }
}

// One address in any spelling is one device, in the file and against the inventory; a line refused
// for another reason still counts, so that mending it reveals no second refusal.
TEST_P(DeviceImportTest, RefusesASecondDeviceAtTheSameAddressInAnySpelling)
{
    Devices::Device there {QStringLiteral("10.9.9.9")};
    there.name = QStringLiteral("There already");
    Devices::insert(db(), there);
    const QStringList before = devices();
    struct Case {
        const char* name;
        QByteArray rows;
        QStringList problems;
    };
    const QString again = QStringLiteral("line 3, column IPAddress: 10.0.0.1 is on line 2 as well");
    const QString inInventory = QStringLiteral(
        "line 2, column IPAddress: 10.9.9.9 is in the inventory already (device \"There already\")");
    const Case cases[] = {
        {"trailing blank", "10.0.0.1,a,\n10.0.0.1 ,b,\n", {again}},
        {"leading blank in quotes", "10.0.0.1,a,\n\" 10.0.0.1\",b,\n", {again}},
        {"leading no-break space",
            "10.0.0.1,a,\n\xC2\xA0"
            "10.0.0.1,b,\n",
            {again}},
        {"host names in another case", "printer1,a,\nPRINTER1,b,\n",
            {QStringLiteral("line 3, column IPAddress: PRINTER1 is on line 2 as well")}},
        {"leading zero", "10.0.0.1,a,\n10.0.0.01,b,\n",
            {QStringLiteral(
                "line 3, column IPAddress: is \"10.0.0.01\"; a part with a leading zero would be read as an "
                "octal number by a name lookup (010 is 8); write each part in decimal without leading "
                "zeros")}},
        {"first line refused for its role", "10.0.0.1,a,Core%\n10.0.0.1,b,\n",
            {QStringLiteral("line 2, column Role: holds the character %"), again}},
        {"second line refused for its name", "10.0.0.1,a,\n10.0.0.1,,\n",
            {QStringLiteral("line 3, column DeviceName: is empty"), again}},
        {"refused line at an inventory address", "10.9.9.9 ,a,Core%\n",
            {QStringLiteral("line 2, column Role: holds the character %"), inInventory}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the constructor's check is used here, so the problem list is compared whole and in
        // order.
        DeviceImport import(db(), "IPAddress,DeviceName,Role\n" + c.rows, false);
        QStringList problems;
        for (const DeviceImportProblem& problem : import.problems())
            problems.append(problem.text());
        ASSERT_EQ(problems.size(), c.problems.size()) << problems.join(u'\n').toStdString();
        for (qsizetype at = 0; at < problems.size(); ++at)
            EXPECT_TRUE(problems.at(at).startsWith(c.problems.at(at))) << problems.at(at).toStdString();
        // apply() is called despite the problems and must throw without writing anything.
        EXPECT_THROW(import.apply(User, ImportTime), DbError);
        EXPECT_EQ(devices(), before);
    }
}

// An address comes in without the blanks around it and in its stored form, and finds the device
// that holds it whichever way either is written.
TEST_P(DeviceImportTest, UpdatesTheDeviceAtTheSameAddressInAnySpelling)
{
    struct Case {
        const char* stored;
        QByteArray file;
        const char* device;
    };
    // A stored trailing blank, and IPv6 written in upper case with a zero group, still match. The
    // stored form comes out trimmed, lower-cased and with the zero group folded, and the zone
    // after % is kept.
    const Case cases[] = {
        {"10.0.0.1", "\"10.0.0.1 \",New\n", "10.0.0.1|New"},
        {"10.0.0.1 ", "10.0.0.1,New\n", "10.0.0.1|New"},
        {"2001:db8::1", "2001:DB8:0::1,New\n", "2001:db8::1|New"},
        {"fe80::1%eth0", "FE80::0:1%eth0,New\n", "fe80::1%eth0|New"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        db().execute(QStringLiteral("delete from AssetList"));
        Devices::Device there {QString::fromLatin1(c.stored)};
        there.name = QStringLiteral("Old");
        Devices::insert(db(), there);
        // A second device that must stay, so two rows afterwards means the first was updated and
        // none was added.
        Devices::insert(db(), {QStringLiteral("10.0.0.10")});
        EXPECT_EQ(import("IPAddress,DeviceName\n" + c.file, true), QString());
        const QStringList stored = devices();
        ASSERT_EQ(stored.size(), 2);
        EXPECT_TRUE(stored.constFirst().startsWith(QString::fromLatin1(c.device)))
            << stored.constFirst().toStdString();
    }
    EXPECT_EQ(Devices::count(db(), QStringLiteral("select count(*) from AssetList where IPValue = 0")), 1)
        << "an IPv6 address has no IPv4 value";
}

// Files as spreadsheets in other languages save them: another separator, empty columns and rows.
TEST_P(DeviceImportTest, ReadsTheSeparatorOfTheHeaderAndPassesOverEmptyCells)
{
    struct Case {
        const char* name;
        QByteArray file;
        QStringList devices;
    };
    // Builds the expected row of a device with no site, program or parametres and the default
    // interval and flag.
    const auto device = [](const char* address, const char* name, const char* role = "<null>") {
        return QStringLiteral("%1|%2|<null>|%3|<null>|<null>|0|0")
            .arg(QString::fromUtf8(address), QString::fromUtf8(name), QString::fromUtf8(role));
    };
    // The separator is taken from the header line. In a semicolon file a quoted semicolon stays in
    // the value, and in a comma file an unquoted semicolon is plain text. Rows of only empty or
    // blank cells are passed over, as are trailing unnamed columns that stay empty.
    const Case cases[] = {
        {"semicolons, a quoted semicolon",
            "\xEF\xBB\xBFIPAddress;DeviceName;Role\r\n10.0.0.1;\"Gate; east\";Edge\r\n",
            {device("10.0.0.1", "Gate; east", "Edge")}},
        {"tabs", "DeviceName\tIPAddress\n\"Gate, east\"\t10.0.0.1\n", {device("10.0.0.1", "Gate, east")}},
        {"commas, a semicolon in a value", "IPAddress,DeviceName\n10.0.0.1,a;b\n",
            {device("10.0.0.1", "a;b")}},
        {"empty columns after the header's last, rows of empty cells",
            "IPAddress,DeviceName,,\r\n10.0.0.1,Gate,,\r\n,,,\r\n , ,,\r\n10.0.0.2,Core\r\n",
            {device("10.0.0.1", "Gate"), device("10.0.0.2", "Core")}},
    };
    for (const Case& c : cases) {
        db().execute(QStringLiteral("delete from AssetList"));
        EXPECT_EQ(import(c.file), QString()) << c.name;
        EXPECT_EQ(devices(), c.devices) << c.name;
    }
}

TEST_P(DeviceImportTest, RefusesSpreadsheetMistakesSayingWhatToDo)
{
    struct Case {
        QByteArray file;
        const char* problem;
    };
    // A header naming no known column gets a hint when it holds semicolons or tabs. An unnamed
    // header column, or a value under one, is named by its number. A workbook is recognised as
    // such and not read as text.
    const Case cases[] = {
        {"Adresse;Nom\n10.0.0.1;a\n",
            "line 1: names no column of a device; the file seems to use ';' as its separator"},
        {"Adresse\tNom\n10.0.0.1\ta\n", "line 1: names no column of a device; the file seems to use a tab"},
        {"IPAddress,,DeviceName\n10.0.0.1,,a\n", "line 1, column 2: has no name in the header"},
        {"IPAddress,DeviceName,,\n10.0.0.1,a,,stray\n",
            "line 2, column 4: holds \"stray\", but the header names no column there"},
        {QByteArray("PK\x03\x04\x14\0\x06\0", 8) + "[Content_Types].xml",
            "line 1: the file is a spreadsheet workbook (.xlsx, .ods or .xls), not CSV: save it from the "
            "spreadsheet program as CSV"},
        // Texts from the file are quoted with their control characters escaped.
        {"IPAddress,DeviceName,Col\x1B[2J\x01\n", "line 1, column Col\\x1B[2J\\x01: is no column"},
        {"IPAddress,DeviceName\n10.0.0.1,a,\"b\x7F\tc\"\n", "holds \"b\\x7F\\tc\", but the header"},
        {QByteArray("IPAddress,Device\0Name\n", 22), "line 1: holds a NUL byte"},
    };
    for (const Case& c : cases) {
        const QString problems = import(c.file);
        EXPECT_TRUE(problems.contains(QString::fromUtf8(c.problem)))
            << c.file.toStdString() << " gave: " << problems.toStdString();
        // Every case is refused, so the table stays empty.
        EXPECT_TRUE(devices().isEmpty());
    }
}

// A file of many faults, or of no end, gives a short list and a count, not one line per fault.
TEST_P(DeviceImportTest, HostileFilesGiveAShortListOfProblemsAndTheirCount)
{
    QByteArray badIntervals = "IPAddress,DeviceName,PingInterval\n";
    for (int i = 0; i < 2000; ++i)
        badIntervals += "10.3." + QByteArray::number(i / 256) + '.' + QByteArray::number(i % 256) + ",d,x\n";
    QByteArray names = "IPAddress,DeviceName";
    // Twenty thousand extra columns all named x, each reported on its own.
    for (int i = 0; i < 20000; ++i)
        names += ",x";
    struct Case {
        const char* name;
        QByteArray file;
        int count;
        const char* first;
    };
    // A 4 MB line with no line end gives a single problem, its length past 64 KiB. A header of
    // bare commas gives 2 problems, the first the missing IPAddress.
    const Case cases[] = {
        {"4 MB of commas", QByteArray(4 << 20, ','), 1, "line 1: is longer than 64 KiB"},
        {"a header of 30,000 commas", QByteArray(30000, ',') + "\n", 2,
            "line 1, column IPAddress: is missing"},
        {"20,000 unknown columns", names + "\n", 20000, "line 1, column x: is no column of a device"},
        {"2,000 bad values", badIntervals, 2000, "line 2, column PingInterval: is \"x\""},
    };
    for (const Case& c : cases) {
        DeviceImport import(db(), c.file, false);
        // problemCount() counts every fault, while problems() keeps at most ProblemsKept of them.
        EXPECT_EQ(import.problemCount(), c.count) << c.name;
        EXPECT_EQ(import.problems().size(), std::min(c.count, DeviceImport::ProblemsKept)) << c.name;
        ASSERT_FALSE(import.problems().isEmpty()) << c.name;
        EXPECT_TRUE(import.problems().constFirst().text().startsWith(QString::fromUtf8(c.first)))
            << c.name << ": " << import.problems().constFirst().text().toStdString();
        const QString text = import.problemsText();
        // The text has one line per kept problem, plus a summary line when more were found:
        // min(count, ProblemsKept + 1) lines, so one newline fewer.
        EXPECT_EQ(text.count(u'\n'), std::min(c.count, DeviceImport::ProblemsKept + 1) - 1) << c.name;
        if (c.count > DeviceImport::ProblemsKept) {
            EXPECT_TRUE(text.endsWith(
                QStringLiteral("and %1 more problems").arg(c.count - DeviceImport::ProblemsKept)))
                << c.name << ": " << text.right(80).toStdString();
        }
    }
}

TEST_P(DeviceImportTest, UpdatesTheNamedColumnsOfDevicesThereAndAddsTheRest)
{
    // Built with interval 60 and flag 1, as the expected row shows. It is stored as Printer1 while
    // the file writes printer1; the match ignores case, and the file's spelling is what stays.
    Devices::Device there {QStringLiteral("Printer1"), 60, 1};
    there.lastPing = 46000.25;
    there.name = QStringLiteral("Old");
    there.site = QStringLiteral("Site");
    there.role = QStringLiteral("Role");
    there.serviceProgram = QStringLiteral("prog");
    there.createdBy = QStringLiteral("ann");
    there.createdDate = 46000.0;
    const int key = Devices::insert(db(), there);
    const QByteArray file = "IPAddress,DeviceName,Role\nprinter1,New,\n10.0.0.7,Added,Core\n";

    DeviceImport refused(db(), file, false);
    ASSERT_EQ(refused.problems().size(), 1);
    EXPECT_EQ(refused.problems().constFirst().line, 2);

    // With updating, the same file makes one update and one addition and raises no problem.
    DeviceImport import(db(), file, true);
    EXPECT_EQ(import.problems().size(), 0);
    EXPECT_EQ(import.added(), 1);
    EXPECT_EQ(import.updated(), 1);
    import.apply(User, ImportTime);
    // Host names match in any case; the site and the program, which the file does not name, stay.
    EXPECT_EQ(devices(),
        (QStringList {QStringLiteral("printer1|New|Site|<null>|prog|<null>|60|1"),
            QStringLiteral("10.0.0.7|Added|<null>|Core|<null>|<null>|0|0")}));
    // Only the named columns and the modification columns change; creation data and LastPing keep
    // their values.
    DbRows row = db().run(QStringLiteral("select CreatedBy, CreatedDate, ModifiedBy, ModifiedDate, LastPing "
                                         "from AssetList where AutoInc = ?"),
        {key});
    ASSERT_TRUE(row.next());
    EXPECT_EQ(row.value(0).toString(), QStringLiteral("ann"));
    EXPECT_EQ(row.value(1).toDouble(), 46000.0);
    EXPECT_EQ(row.value(2).toString(), User);
    EXPECT_EQ(row.value(3).toDouble(), ImportTime);
    EXPECT_EQ(row.value(4).toDouble(), 46000.25) << "the server's columns stay";
}

TEST_P(DeviceImportTest, AnAddressAddedElsewhereAfterTheCheckStopsTheWholeImport)
{
    // The check passes here, yet a device added before apply() must still stop the import.
    DeviceImport import(db(), "IPAddress,DeviceName\n10.0.0.1,a\n10.0.0.2,b\n", false);
    ASSERT_TRUE(import.problems().isEmpty());
    Devices::insert(db(), {QStringLiteral("10.0.0.2")});
    EXPECT_THROW(import.apply(User, ImportTime), DbError);
    EXPECT_EQ(Devices::count(db(), QStringLiteral("select count(*) from AssetList")), 1);
}

TEST_P(DeviceImportTest, ManyDevicesGoInWholeAndInOrder)
{
    // More rows than one statement takes, and a part of one at the end.
    const int Count = 1234;
    QByteArray file = "IPAddress,DeviceName,PingInterval\n";
    for (int i = 0; i < Count; ++i)
        file += "10.1." + QByteArray::number(i / 256) + '.' + QByteArray::number(i % 256) + ",d"
            + QByteArray::number(i) + ",60\n";
    int lastDone = 0;
    DeviceImport import(db(), file, false);
    import.apply(User, ImportTime, [&lastDone, Count](int done, int total) {
        // The callback gets the total and a done count that grows with each call; returning true
        // lets the import go on.
        EXPECT_EQ(total, Count);
    EXPECT_GT(done, lastDone);
    lastDone = done;
    return true;
});
// The last call reports every row done.
EXPECT_EQ(lastDone, Count);
const QStringList stored = devices();
ASSERT_EQ(stored.size(), Count);
// Row 1233 has address 10.1.(1233 / 256).(1233 % 256) = 10.1.4.209.
EXPECT_EQ(stored.constLast(), QStringLiteral("10.1.4.209|d1233|<null>|<null>|<null>|<null>|60|0"));
// IPValue holds the IPv4 address as a number: 10*16777216 + 1*65536 + 4*256 + 209 = 167838929.
EXPECT_EQ(
    Devices::count(db(), QStringLiteral("select count(*) from AssetList where IPValue = 167838929")), 1);

// Stopped half-way: nothing of it stays.
db().execute(QStringLiteral("delete from AssetList"));
DeviceImport stopped(db(), file, false);
// The callback returns false once 1000 rows are done; apply() then throws DbError, and the rows
// already sent are gone too.
EXPECT_THROW(stopped.apply(User, ImportTime, [](int done, int) { return done < 1000; }), DbError);
EXPECT_EQ(Devices::count(db(), QStringLiteral("select count(*) from AssetList")), 0);
} // namespace

// engineName turns each engine into the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(
    Engines, DeviceImportTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

} // namespace
