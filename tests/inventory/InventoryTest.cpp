/*
 * Checks the SQL that Inventory builds against a fresh inventory on each available engine, and
 * checks statement texts and write targets without any database. `seed` appends six devices
 * through the new-device query and adds four notes through `insertNote`. It records each generated
 * AutoInc key under the device's name or the note's key, so cases can name rows instead of
 * numbers. Each `StatementCase` builds its statement from that `Seed`. A command is executed
 * first, and then its `check` query is read back. The schema tests cover create and exists, a
 * half-made schema, value range and precision, and address order.
 */
#include "inventory/Inventory.h"

#include "inventory/DayCount.h"
#include "inventory/IpAddress.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/DbQuery.h"
#include "tests/support/TempInventory.h"

#include <QDateTime>
#include <QSet>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace Qt::StringLiterals;

namespace
{

// The pass time of the server cycle the due-device case asks for: 15.01.24 10:30:45.
double passTime()
{
    // Every seeded timestamp is derived from this one value, so the due cases only depend on which
    // side of the pass time each NextPing falls.
    return toDayCount(QDateTime(QDate(2024, 1, 15), QTime(10, 30, 45)));
}

double secondsAfterPass(int seconds)
{
    // Negative seconds go before the pass: bravo's NextPing of `secondsAfterPass(-1)` is due,
    // while echo's NextPing of exactly `passTime()` is not.
    return addSeconds(passTime(), seconds);
}

// Keys of the seeded rows, by device name and by note.
struct Seed {
    QHash<QString, int> device;
    QHash<QString, int> note;
};

// One seeded row. `ipValue` is the IPv4 address as a 32-bit number and is 0 for a host name.
// QVariant fields left default are written as NULL.
struct Device {
    const char* name;
    const char* address;
    double ipValue;
    QVariant role;
    int pingInterval;
    QVariant pingedAt;
    QVariant lastPing;
    QVariant nextPing;
};

// Six devices that tell the list queries apart: answered, unanswered and due, never pinged,
// never tried and due, one due exactly at the pass time (not due) with the top address, and one
// whose role is the empty text (no role, like bravo's null).
QList<Device> devices()
{
    // A default QVariant is null, so `none` stores NULL in that column.
    const QVariant none;
    return {
        {"alpha", "10.0.0.2", 167772162.0, QStringLiteral("Servers"), 60, passTime(), passTime(),
            secondsAfterPass(60)},
        {"bravo", "10.0.0.10", 167772170.0, none, 120, passTime(), passTime() - 1, secondsAfterPass(-1)},
        {"charlie", "printer1", 0.0, QStringLiteral("Printers"), 0, none, none, none},
        {"delta", "10.0.0.9", 167772169.0, QStringLiteral("Servers"), 30, none, none, none},
        {"echo", "255.255.255.255", 4294967295.0, QStringLiteral("O'Brien's"), 60, secondsAfterPass(-60),
            none, passTime()},
        {"foxtrot", "10.0.0.3", 167772163.0, QStringLiteral(""), 0, none, none, none},
    };
}

Seed seed(DbConnection& connection)
{
    Seed seed;
    // The new-device statement yields no rows (see NewDeviceHasNoRows), but its result is writable
    // to AssetList, so append and post insert real device rows.
    DbQuery query(&connection);
    query.setStatement(Inventory::selectNewDevice());
    query.open();
    for (const Device& d : devices()) {
        query.append();
        query.setValue(QStringLiteral("IPAddress"), QString::fromLatin1(d.address));
        query.setValue(QStringLiteral("IPValue"), d.ipValue);
        query.setValue(QStringLiteral("DeviceName"), QString::fromLatin1(d.name));
        query.setValue(QStringLiteral("Role"), d.role);
        query.setValue(QStringLiteral("CreatedDate"), passTime());
        query.setValue(QStringLiteral("CreatedBy"), QStringLiteral("admin"));
        query.setValue(QStringLiteral("ModifiedDate"), passTime());
        query.setValue(QStringLiteral("ModifiedBy"), QStringLiteral("admin"));
        query.setValue(QStringLiteral("PingInterval"), d.pingInterval);
        query.setValue(QStringLiteral("AcceptSlow"), 0);
        query.setValue(QStringLiteral("PingedAt"), d.pingedAt);
        query.setValue(QStringLiteral("LastPing"), d.lastPing);
        query.setValue(QStringLiteral("NextPing"), d.nextPing);
        query.post();
        // The key is read from the current row right after `post`, so the posted row must carry
        // its generated AutoInc.
        seed.device.insert(QString::fromLatin1(d.name), query.asInteger(QStringLiteral("AutoInc")));
    }
    // `key` is the name the cases use in `Seed::note`. Two notes share the name "Phone", which the
    // distinct-name queries collapse.
    const struct {
        const char* device;
        const char* name;
        const char* key;
    } notes[] = {{"alpha", "Phone", "alpha-phone"}, {"alpha", "Contact", "alpha-contact"},
        {"bravo", "Phone", "bravo-phone"}, {"echo", "Vendor's line", "echo-vendor"}};
    for (const auto& n : notes) {
        const SqlStatement insert = Inventory::insertNote(
            seed.device.value(QString::fromLatin1(n.device)), QString::fromLatin1(n.name));
        // `insertNote` returns text plus bound values, so the names with quotes travel as
        // parameters rather than as spliced text.
        connection.execute(insert.text, insert.values);
        // The largest AutoInc just after each insert is taken as that note's key. This holds only
        // while keys rise and nothing else writes in between.
        DbRows newest = connection.run(QStringLiteral("select max(AutoInc) from AddInfo"));
        newest.next();
        seed.note.insert(QString::fromLatin1(n.key), newest.value(0).toInt());
    }
    return seed;
}

// One statement, run against the seeded inventory. A query is read directly; a command is run
// and then `check` is read. `field` of the rows read must give `expected` (in order when asked).
struct StatementCase {
    const char* name;
    std::function<SqlStatement(const Seed&)> statement;
    const char* field;
    QStringList expected;
    bool ordered = false;
    // When this is left null, `statement` itself is the query that gets read.
    std::function<SqlStatement(const Seed&)> check = nullptr;
};

const QList<StatementCase>& statementCases()
{
    using I = const Seed&;
    // The cases are built once, and a case's index in this list is the test parameter. After
    // DeleteNotesOfDevice removes alpha's two notes, bravo's "Phone" and echo's "Vendor's line"
    // remain as distinct names.
    static const QList<StatementCase> cases {
        {"NewDeviceHasNoRows", [](I) { return Inventory::selectNewDevice(); }, "DeviceName", {}},
        {"OneDevice", [](I s) { return Inventory::selectDevice(s.device[u"delta"_s]); }, "IpAddress",
            {u"10.0.0.9"_s}},
        {"DistinctRoles", [](I) { return Inventory::selectRoles(); }, "role",
            {u"Servers"_s, u""_s, u"Printers"_s, u"O'Brien's"_s}},
        // unanswered (bravo) and never answered (delta, echo); not the answered one, not the unpinged
        {"AlertListByAddress", [](I) { return Inventory::selectAlertList(QStringLiteral("IPValue")); },
            "DeviceName", {u"delta"_s, u"bravo"_s, u"echo"_s}, true},
        {"FirstRoleTabAddsDevicesWithoutRole",
            [](I) {
                // With `true`, devices whose role is NULL (bravo) or empty text (foxtrot) join the
                // Servers devices. By IPValue the order is alpha (…162), foxtrot (…163), delta
                // (…169), bravo (…170).
                return Inventory::selectRoleList(QStringLiteral("Servers"), true, QStringLiteral("IPValue"));
            },
            "DeviceName", {u"alpha"_s, u"foxtrot"_s, u"delta"_s, u"bravo"_s}, true},
        {"NoRoleTab",
            [](I) { return Inventory::selectRoleList(QString(), false, QStringLiteral("IPValue")); },
            "DeviceName", {u"foxtrot"_s, u"bravo"_s}, true},
        {"LaterRoleTab",
            [](I) {
                // Without the flag, only the Servers devices alpha and delta appear.
                return Inventory::selectRoleList(QStringLiteral("Servers"), false, QStringLiteral("IPValue"));
            },
            "DeviceName", {u"alpha"_s, u"delta"_s}, true},
        {"RoleWithAQuote",
            [](I) {
                // The apostrophe must match echo's stored role exactly. Its IPValue is read back
                // as text, so the expected value is "4294967295".
                return Inventory::selectRoleList(
                    QStringLiteral("O'Brien's"), false, QStringLiteral("IPValue"));
            },
            "IPValue", {u"4294967295"_s}},
        // NextPing before the pass or NULL; equal to the pass time is not due
        {"DueDevices", [](I) { return Inventory::selectDueBatch(passTime(), {}, 10); }, "IPAddress",
            {u"10.0.0.10"_s, u"10.0.0.9"_s}},
        {"NotesOfADevice", [](I s) { return Inventory::selectNotes(s.device[u"alpha"_s]); }, "Name",
            {u"Phone"_s, u"Contact"_s}},
        {"NoteNames", [](I) { return Inventory::selectNoteNames(); }, "name",
            {u"Phone"_s, u"Contact"_s, u"Vendor's line"_s}},
        {"ReportNames", [](I) { return Inventory::selectReportNames(); }, "Name",
            {u"Phone"_s, u"Contact"_s, u"Vendor's line"_s}},
        {"Report", [](I) { return Inventory::selectReport(QStringLiteral("Phone")); }, "DeviceName",
            {u"alpha"_s, u"bravo"_s}},
        {"ReportOfATypeWithAQuote",
            [](I) { return Inventory::selectReport(QStringLiteral("Vendor's line")); }, "IPAddress",
            {u"255.255.255.255"_s}},
        {"InsertNote",
            [](I s) {
                // charlie has no notes, so its check query must return exactly this one name. The
                // name holds both quote kinds.
                return Inventory::insertNote(s.device[u"charlie"_s], QStringLiteral("Tech's \"notes\""));
            },
            "Name", {u"Tech's \"notes\""_s}, false,
            [](I s) { return Inventory::selectNotes(s.device[u"charlie"_s]); }},
        {"DeleteNote", [](I s) { return Inventory::deleteNote(s.note[u"alpha-contact"_s]); }, "Name",
            {u"Phone"_s}, false, [](I s) { return Inventory::selectNotes(s.device[u"alpha"_s]); }},
        {"DeleteNotesOfDevice", [](I s) { return Inventory::deleteNotesOfDevice(s.device[u"alpha"_s]); },
            "Name", {u"Phone"_s, u"Vendor's line"_s}, false, [](I) { return Inventory::selectNoteNames(); }},
    };
    return cases;
}

// The parameter is an engine paired with an index into `statementCases()`.
class InventoryStatement : public testing::TestWithParam<std::tuple<DbEngine, int>>
{
};

TEST_P(InventoryStatement, GivesTheExpectedRows)
{
    const DbEngine engine = std::get<0>(GetParam());
    const StatementCase& c = statementCases().at(std::get<1>(GetParam()));
    // Returns from the test as skipped when this engine cannot be used here, before any inventory
    // is made.
    SKIP_UNLESS_ENGINE_AVAILABLE(engine);
    // Each test builds its own inventory and seed, so the insert and delete cases never see each
    // other's changes.
    TempInventory inventory(engine);
    DbConnection& connection = inventory.connection();
    const Seed s = seed(connection);

    DbQuery query(&connection);
    const SqlStatement statement = c.statement(s);
    // A failure then prints the statement text it came from.
    SCOPED_TRACE(statement.text.toStdString());
    if (c.check) {
        query.setStatement(statement);
        // A command that changes no row fails here, before its check query is read.
        EXPECT_GE(query.execSql(), 1);
        query.setStatement(c.check(s));
    } else {
        query.setStatement(statement);
    }
    query.open();
    QStringList values;
    // Rows are walked from `first()` until `eof()`. An empty result leaves `values` empty, which
    // matches an empty `expected`.
    for (query.first(); !query.eof(); query.next())
        values.append(query.asString(QString::fromLatin1(c.field)));
    if (c.ordered) {
        EXPECT_EQ(values, c.expected);
    } else {
        // Sets alone would hide repeats: values {Phone, Phone} against expected {Phone} compare
        // equal as sets, so the size check below catches it.
        EXPECT_EQ(
            QSet<QString>(values.begin(), values.end()), QSet<QString>(c.expected.begin(), c.expected.end()));
        EXPECT_EQ(values.size(), c.expected.size()) << values.join(QLatin1Char('|')).toStdString();
    }
}

// One test runs for each engine and case pair.
INSTANTIATE_TEST_SUITE_P(Statements, InventoryStatement,
    testing::Combine(
        testing::ValuesIn(TempInventory::engines()), testing::Range(0, int(statementCases().size()))),
    [](const testing::TestParamInfo<std::tuple<DbEngine, int>>& info) {
        // Test names read like "<engine>_DueDevices", so each case's `name` must be a valid test
        // name.
        return dbEngineName(std::get<0>(info.param)).toStdString() + "_"
            + statementCases().at(std::get<1>(info.param)).name;
    });

// The pass time is written into the text as a literal, and no value is bound. The same `{}` second
// argument goes to both builders.
TEST(InventoryStatementText, DueDevicesCarryThePassTimeAsALiteral)
{
    const struct {
        SqlStatement statement;
        QString text;
    } cases[] = {
        {Inventory::selectDueBatch(passTime(), {}, 10),
            QStringLiteral(
                "select AutoInc, IPAddress, AcceptSlow, PingedAt, LastPing, NextPing, PingInterval "
                "from AssetList where PingInterval > 0 and (NextPing < 45306.4380208333 or "
                "NextPing is null) limit 10")},
        {Inventory::countDueDevices(passTime(), {}),
            QStringLiteral("select count(*) from AssetList where PingInterval > 0 and (NextPing < "
                           "45306.4380208333 or NextPing is null)")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.statement.text, c.text);
        EXPECT_TRUE(c.statement.values.isEmpty()) << c.statement.text.toStdString();
    }
}

// The results the programs edit, append to or delete from name the table they write to; every
// other statement's result is read-only, whatever its text looks like.
TEST(InventoryStatementText, RowSourcesNameTheTableTheyWriteTo)
{
    // A `WriteTarget` names the table a result writes to and its key column. A default `{}` target
    // means the result is read-only.
    const WriteTarget devices {QStringLiteral("AssetList"), QStringLiteral("AutoInc")};
    const WriteTarget notes {QStringLiteral("AddInfo"), QStringLiteral("AutoInc")};
    const QString role = QStringLiteral("Servers");
    const QString order = QStringLiteral("IPValue");
    const struct {
        SqlStatement statement;
        WriteTarget target;
    } cases[] = {
        {Inventory::selectNewDevice(), devices},
        {Inventory::selectDevice(7), devices},
        {Inventory::selectAlertList(order), devices},
        {Inventory::selectRoleList(role, true, order), devices},
        {Inventory::selectDueBatch(passTime(), {}, 10), {}},
        {Inventory::selectNotes(7), notes},
        {Inventory::selectRoles(), {}},
        {Inventory::selectNoteNames(), {}},
        {Inventory::selectReportNames(), {}},
        {Inventory::selectReport(role), {}},
        {Inventory::insertNote(7, role), {}},
        {Inventory::deleteNote(7), {}},
        {Inventory::deleteNotesOfDevice(7), {}},
    };
    // Both fields are compared separately, so a statement with the right table but the wrong key
    // column still fails.
    for (const auto& c : cases) {
        EXPECT_EQ(c.statement.target.table, c.target.table) << c.statement.text.toStdString();
        EXPECT_EQ(c.statement.target.keyColumn, c.target.keyColumn) << c.statement.text.toStdString();
    }
}

class InventorySchema : public testing::TestWithParam<DbEngine>
{
protected:
    // Every schema test is skipped when its engine is unavailable.
    void SetUp() override { SKIP_UNLESS_ENGINE_AVAILABLE(GetParam()); }
};

TEST_P(InventorySchema, CreateMakesBothTablesOnceAndNeverTouchesThemAgain)
{
    // The Empty contents give a database without the inventory tables. The connection is opened
    // with `openForCreate` so that `create` can make them.
    TempInventory inventory(GetParam(), TempInventory::Contents::Empty);
    DbConnection connection;
    connection.setConnectionString(inventory.connectionString());
    connection.openForCreate();
    EXPECT_FALSE(Inventory::exists(connection));

    EXPECT_TRUE(Inventory::create(connection));
    EXPECT_TRUE(Inventory::exists(connection));
    const Seed s = seed(connection);

    // A second `create` reports false and leaves the data alone: all six seeded rows remain, and
    // echo's key can still be found.
    EXPECT_FALSE(Inventory::create(connection));
    DbQuery query(&connection);
    query.setSql(QStringLiteral("select * from AssetList"));
    query.open();
    EXPECT_EQ(query.recordCount(), devices().size());
    EXPECT_TRUE(query.locate(QStringLiteral("AutoInc"), s.device[u"echo"_s]));
}

TEST_P(InventorySchema, CreateRefusesAPartialInventory)
{
    TempInventory inventory(GetParam(), TempInventory::Contents::Empty);
    DbConnection connection;
    connection.setConnectionString(inventory.connectionString());
    connection.openForCreate();
    // Only AddInfo exists beforehand, so the inventory is half made.
    connection.execute(
        QStringLiteral("create table AddInfo (AutoInc integer, MainID integer, Name varchar(10))"));

    // `create` throws rather than completing the schema, and AssetList is still missing
    // afterwards.
    EXPECT_THROW(Inventory::create(connection), DbError);
    EXPECT_THROW(connection.execute(QStringLiteral("select * from AssetList")), DbError);
}

TEST_P(InventorySchema, ValuesKeepTheirFullRangeAndPrecision)
{
    TempInventory inventory(GetParam());
    DbConnection& connection = inventory.connection();
    // The stamp lies well beyond the seeded pass time, and `content` is 200 characters long.
    const double stamp = toDayCount(QDateTime(QDate(2031, 7, 9), QTime(23, 59, 59)));
    const QString content(200, QLatin1Char('x'));

    DbQuery query(&connection);
    query.setStatement(Inventory::selectNewDevice());
    query.open();
    query.append();
    query.setValue(QStringLiteral("IPAddress"), QStringLiteral("255.255.255.255"));
    // The largest IPv4 value needs all 32 bits, so a narrower column would alter it.
    query.setValue(QStringLiteral("IPValue"), 4294967295.0);
    query.setValue(QStringLiteral("DeviceName"), QStringLiteral("top"));
    query.setValue(QStringLiteral("CreatedDate"), stamp);
    query.setValue(QStringLiteral("CreatedBy"), QStringLiteral("a"));
    query.setValue(QStringLiteral("ModifiedDate"), stamp);
    query.setValue(QStringLiteral("ModifiedBy"), QStringLiteral("a"));
    query.setValue(QStringLiteral("LastPing"), stamp);
    query.post();
    const int key = query.asInteger(QStringLiteral("AutoInc"));
    const SqlStatement note = Inventory::insertNote(key, QStringLiteral("Long"));
    connection.execute(note.text, note.values);
    query.setStatement(Inventory::selectNotes(key));
    query.open();
    // `insertNote` takes only a device and a name, so Content is written by editing the note row
    // that `selectNotes` returns.
    query.edit();
    query.setValue(QStringLiteral("Content"), content);
    query.post();

    query.setStatement(Inventory::selectDevice(key));
    query.open();
    // Exact equality on doubles shows that neither the address value nor the stamps lost precision
    // on the round trip.
    EXPECT_EQ(query.asFloat(QStringLiteral("IPValue")), 4294967295.0);
    EXPECT_EQ(query.asFloat(QStringLiteral("LastPing")), stamp);
    EXPECT_EQ(query.asFloat(QStringLiteral("CreatedDate")), stamp);
    query.setStatement(Inventory::selectNotes(key));
    query.open();
    EXPECT_EQ(query.asString(QStringLiteral("Content")), content);
}

// The list's address order on both engines: IPv4 by number, IPv6 by number (SQL alone would put
// ::10 before ::9 and 2001:db8::1:0 before 2001:db8::2), then host names.
TEST_P(InventorySchema, AddressOrderIsNumericForBothFamilies)
{
    TempInventory inventory(GetParam());
    DbConnection& connection = inventory.connection();
    // This is the wanted order. Rows are appended in reverse, so insertion order alone cannot
    // produce it.
    const QStringList expected {u"10.0.0.9"_s, u"10.0.0.10"_s, u"192.168.1.1"_s, u"::1"_s, u"2001:db8::2"_s,
        u"2001:db8::9"_s, u"2001:db8::10"_s, u"2001:db8::1:0"_s, u"fe80::1%eth0"_s, u"fe80::1%eth1"_s,
        u"fe80::a%eth0"_s, u"gateway"_s, u"printer"_s};
    DbQuery query(&connection);
    query.setStatement(Inventory::selectNewDevice());
    query.open();
    for (qsizetype i = expected.size() - 1; i >= 0; --i) {
        query.append();
        query.setValue(QStringLiteral("IPAddress"), expected.at(i));
        // Only dotted IPv4 text gets a value from `IPAddressToValue`. IPv6 and host names all
        // store 0, so their order must come from `addressOrder()`.
        query.setValue(QStringLiteral("IPValue"), double(IPAddressToValue(expected.at(i))));
        query.setValue(QStringLiteral("DeviceName"), QStringLiteral("device %1").arg(i));
        for (const char* stamp : {"CreatedDate", "ModifiedDate"})
            query.setValue(QString::fromLatin1(stamp), passTime());
        for (const char* user : {"CreatedBy", "ModifiedBy"})
            query.setValue(QString::fromLatin1(user), QStringLiteral("admin"));
        query.setValue(QStringLiteral("PingInterval"), 60);
        query.post();
    }

    // The role list with no role and the alert list must both follow the same address order.
    for (const SqlStatement& statement : {Inventory::selectRoleList({}, false, Inventory::addressOrder()),
             Inventory::selectAlertList(Inventory::addressOrder())}) {
        query.setStatement(statement);
        query.open();
        QStringList addresses;
        for (query.first(); !query.eof(); query.next())
            addresses.append(query.asString(QStringLiteral("IPAddress")));
        EXPECT_EQ(addresses, expected);
    }
}

// Each engine from `TempInventory::engines()` gets its own schema tests, named by the engine.
INSTANTIATE_TEST_SUITE_P(
    Engines, InventorySchema, testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

} // namespace
