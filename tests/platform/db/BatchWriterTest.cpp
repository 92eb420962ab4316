// The batch writer on each engine's form: arrays on PostgreSQL, rows listed in one statement on
// SQLite, a statement a row through ODBC (to SQLite here). Every form must leave the same rows.
#include "platform/db/BatchWriter.h"

#include "platform/db/DbConnection.h"
#include "tests/support/OdbcDriver.h"
#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace
{

using Rule = BatchTable::Column::Rule;

const QVariant Null = QVariant(QMetaType::fromType<double>());

class BatchWriterTest : public ::testing::TestWithParam<DbEngine>
{
protected:
    // A table of its own on the engine of the test.
    DbConnection& open()
    {
        const DbEngine engine = GetParam() == DbEngine::ODBC ? DbEngine::SQLite : GetParam();
        FInventory = std::make_unique<TempInventory>(engine);
        FInventory->connection().execute(
            QStringLiteral("create table Tally (Id integer not null, Part integer not null, Total integer, "
                           "Low double precision, High double precision, Last double precision, "
                           "primary key (Id, Part))"));
        if (GetParam() != DbEngine::ODBC)
            return FInventory->connection();
        FOdbc.setConnectionString(QStringLiteral("Provider=MSDASQL.1;Driver={%1};Database=%2")
                                      .arg(sqliteOdbcDriver(), FInventory->sqliteFile()));
        FOdbc.open();
        return FOdbc;
    }

    // Total, Low, High, Last of a row; empty when there is none.
    QVariantList row(int id, int part)
    {
        DbRows rows = FInventory->connection().run(
            QStringLiteral("select Total, Low, High, Last from Tally where Id = ? and Part = ?"), {id, part});
        if (!rows.next())
            return {};
        return {rows.isNull(0) ? QVariant() : QVariant(rows.value(0).toInt()),
            rows.isNull(1) ? QVariant() : QVariant(rows.value(1).toDouble()),
            rows.isNull(2) ? QVariant() : QVariant(rows.value(2).toDouble()),
            rows.isNull(3) ? QVariant() : QVariant(rows.value(3).toDouble())};
    }

    std::unique_ptr<TempInventory> FInventory;
    DbConnection FOdbc;
};

INSTANTIATE_TEST_SUITE_P(Engines, BatchWriterTest,
    ::testing::Values(DbEngine::SQLite, DbEngine::PostgreSQL, DbEngine::ODBC), TempInventory::engineName);

QVariantList tally(int id, int total, QVariant low, QVariant high, QVariant last)
{
    return {id, 1, total, low, high, last};
}

} // namespace

// An upsert meets the stored row by each column's rule, also when the same key comes twice in
// one batch (PostgreSQL refuses a statement that touches a row twice).
TEST_P(BatchWriterTest, UpsertMeetsTheStoredRowByEachColumnsRule)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam() == DbEngine::ODBC ? DbEngine::SQLite : GetParam());
    DbConnection& db = open();
    BatchWriter writer(db,
        {QStringLiteral("Tally"), BatchTable::Mode::Upsert, {QStringLiteral("Id"), QStringLiteral("Part")},
            {{QStringLiteral("Total"), Rule::Add}, {QStringLiteral("Low"), Rule::Least},
                {QStringLiteral("High"), Rule::Greatest}, {QStringLiteral("Last"), Rule::SetUnlessNull}}},
        QStringLiteral("Tallying"));
    struct Case {
        const char* what;
        QList<QVariantList> first;
        QList<QVariantList> second;
        QVariantList expected;
    };
    const QList<Case> cases {
        {"a new row", {tally(1, 2, 5.0, 5.0, 5.0)}, {}, {2, 5.0, 5.0, 5.0}},
        {"twice in a batch", {tally(2, 1, 5.0, 5.0, 5.0), tally(2, 1, 4.0, 6.0, Null)}, {},
            {2, 4.0, 6.0, 5.0}},
        {"values after NULLs", {tally(3, 1, Null, Null, Null)}, {tally(3, 1, 7.0, 7.0, 7.0)},
            {2, 7.0, 7.0, 7.0}},
        {"NULLs after values", {tally(4, 1, 3.0, 3.0, 3.0)}, {tally(4, 1, Null, Null, Null)},
            {2, 3.0, 3.0, 3.0}},
    };
    for (const Case& each : cases)
        for (const QVariantList& values : each.first)
            writer.add(values);
    writer.write();
    EXPECT_EQ(writer.pending(), 0);
    for (const Case& each : cases)
        for (const QVariantList& values : each.second)
            writer.add(values);
    writer.write();
    for (qsizetype at = 0; at < cases.size(); ++at)
        EXPECT_EQ(row(int(at) + 1, 1), cases.at(at).expected) << cases.at(at).what;
}

// More rows than a statement takes, inserted, then updated row by row (one of them twice) and by
// a list of keys under a condition: the rows end as statements one after another would leave them.
TEST_P(BatchWriterTest, RowsEndAsStatementsOneAfterAnotherWouldLeaveThem)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam() == DbEngine::ODBC ? DbEngine::SQLite : GetParam());
    DbConnection& db = open();
    const QList<BatchTable::Column> all {{QStringLiteral("Total")}, {QStringLiteral("Low")},
        {QStringLiteral("High")}, {QStringLiteral("Last")}};
    BatchWriter inserts(db,
        {QStringLiteral("Tally"), BatchTable::Mode::Insert, {QStringLiteral("Id"), QStringLiteral("Part")},
            all},
        QStringLiteral("Adding"));
    const int count = 2 * inserts.rowsPerStatement() + 3;
    for (int id = 0; id < count; ++id)
        inserts.add({id, 0, id, Null, Null, id});
    inserts.write();

    BatchWriter updates(db,
        {QStringLiteral("Tally"), BatchTable::Mode::Update, {QStringLiteral("Id"), QStringLiteral("Part")},
            {{QStringLiteral("Total")}, {QStringLiteral("Last"), Rule::SetUnlessNull}}},
        QStringLiteral("Updating"));
    for (int id = 0; id < count; ++id)
        updates.add({id, 0, 2 * id, id % 2 ? Null : QVariant(100.0 + id)});
    updates.add({0, 0, 7, Null});
    // No row has this key: no failure.
    updates.add({count, 0, 1, 1.0});
    BatchWriter marks(db,
        {QStringLiteral("Tally"), BatchTable::Mode::Update, {QStringLiteral("Part"), QStringLiteral("Id")},
            {{QStringLiteral("High")}}},
        QStringLiteral("Marking"));
    marks.addSame({0, 9.5}, {1, 2, count - 1});
    marks.addSame({1, 8.5}, {3, 4});
    BatchWriter::writeTogether({&updates, &marks}, QStringLiteral("Updating and marking"));

    struct Expected {
        int id;
        QVariantList row;
    };
    for (const Expected& each : {Expected {0, {7, Null, Null, 100.0}}, Expected {1, {2, Null, 9.5, 1.0}},
             Expected {2, {4, Null, 9.5, 102.0}}, Expected {3, {6, Null, Null, 3.0}},
             Expected {count - 1, {2 * (count - 1), Null, 9.5, 100.0 + count - 1}}}) {
        QVariantList expected = each.row;
        for (QVariant& value : expected)
            if (value.isNull())
                value = QVariant();
        EXPECT_EQ(row(each.id, 0), expected) << each.id;
    }
    DbRows rows = FInventory->connection().run(QStringLiteral("select count(*) from Tally"));
    ASSERT_TRUE(rows.next());
    EXPECT_EQ(rows.value(0).toInt(), count);
}
