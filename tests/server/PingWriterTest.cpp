// The rows of a batch as PingWriter commits them, on SQLite (a statement a row) and on PostgreSQL
// (the rows as arrays, a statement a thousand rows): both must leave the same rows.
#include "server/PingWriter.h"

#include "platform/db/DbError.h"
#include "tests/support/Devices.h"
#include "tests/support/TempInventory.h"


#include <gtest/gtest.h>

using Devices::Device;

namespace
{

class PingWriterTest : public ::testing::TestWithParam<DbEngine>
{
};

INSTANTIATE_TEST_SUITE_P(
    Engines, PingWriterTest, ::testing::ValuesIn(TempInventory::engines()), TempInventory::engineName);

} // namespace

TEST_P(PingWriterTest, BatchWritesEachDeviceAsStatementsOneAfterAnotherWould)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    // Times with every bit of their fraction in use: they must come back exactly.
    const double earlier = 45306.43802 + 1.0 / 3.0;
    const double now = 45306.4380287 + 2.0 / 7.0;
    const double next = now + 60.0 / 86400.0;
    const int answered = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    const int silentKeepsOld = Devices::insert(db, Device {QStringLiteral("127.0.0.2"), 60, 0, {}, earlier});
    const int answeredThenSilent = Devices::insert(db, Device {QStringLiteral("127.0.0.3")});
    const int deleted = Devices::insert(db, Device {QStringLiteral("127.0.0.4")});
    // More rows than one statement takes on PostgreSQL: many with the same times (a list of keys
    // there), and many each with times of its own (arrays of keys and times there).
    QList<int> many;
    QList<int> own;
    db.inTransaction(
        [&] {
            for (int i = 0; i < 2 * PingWriter::ArrayRows + 5; ++i)
                many << Devices::insert(db, Device {QStringLiteral("127.0.1.%1").arg(i % 250 + 1)});
            for (int i = 0; i < PingWriter::ArrayRows + 5; ++i)
                own << Devices::insert(db, Device {QStringLiteral("127.0.2.%1").arg(i % 250 + 1)});
        },
        QStringLiteral("the devices"));
    db.execute(QStringLiteral("delete from AssetList where AutoInc = ?"), {deleted});

    PingWriter writer(db);
    writer.add(answered, now, next, now);
    writer.add(silentKeepsOld, now, next, std::nullopt);
    writer.add(answeredThenSilent, earlier, next - 1, earlier);
    writer.add(deleted, now, next, now);
    for (int key : many)
        writer.add(key, now, next, key % 2 ? std::optional(now) : std::nullopt);
    for (int key : own)
        writer.add(key, now, next + key, key % 2 ? std::optional(now + key) : std::nullopt);
    writer.add(answeredThenSilent, now, next, std::nullopt);
    writer.flush();
    EXPECT_EQ(writer.pending(), 0);
    for (int key : {own.first(), own.last()}) {
        const Devices::PingColumns columns = Devices::read(db, key);
        EXPECT_EQ(columns.pingedAt.toDouble(), now) << key;
        EXPECT_EQ(columns.nextPing.toDouble(), next + key) << key;
        EXPECT_EQ(columns.lastPing.isNull(), key % 2 == 0) << key;
        EXPECT_EQ(columns.lastPing.toDouble(), key % 2 ? now + key : 0.0) << key;
    }

    struct Expected {
        int key;
        QVariant lastPing;
    };
    for (const Expected& row :
        {Expected {answered, now}, Expected {silentKeepsOld, earlier}, Expected {answeredThenSilent, earlier},
            Expected {many.first(), many.first() % 2 ? QVariant(now) : QVariant()},
            Expected {many.last(), many.last() % 2 ? QVariant(now) : QVariant()}}) {
        const Devices::PingColumns columns = Devices::read(db, row.key);
        EXPECT_EQ(columns.pingedAt.toDouble(), now) << row.key;
        EXPECT_EQ(columns.nextPing.toDouble(), next) << row.key;
        EXPECT_EQ(columns.lastPing.isNull(), row.lastPing.isNull()) << row.key;
        EXPECT_EQ(columns.lastPing.toDouble(), row.lastPing.toDouble()) << row.key;
    }
    DbRows written = db.run(QStringLiteral("select count(*) from AssetList where PingedAt is not null"));
    ASSERT_TRUE(written.next());
    EXPECT_EQ(written.value(0).toInt(), many.size() + own.size() + 3);
}

// Flushed inside a transaction of the caller's, the batch is part of it: written there, and gone
// when the caller's work fails.
TEST_P(PingWriterTest, BatchInsideACallersTransactionGoesWithIt)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const int key = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    PingWriter writer(db);
    EXPECT_THROW(db.inTransaction(
                     [&] {
                         writer.add(key, 45000.5, 45000.6, 45000.5);
                         EXPECT_NO_THROW(writer.flush());
                         EXPECT_EQ(writer.pending(), 0);
                         EXPECT_EQ(Devices::read(db, key).lastPing.toDouble(), 45000.5);
                         throw DbError(QStringLiteral("after the batch"));
                     },
                     QStringLiteral("the pass")),
        DbError);
    const Devices::PingColumns columns = Devices::read(db, key);
    EXPECT_TRUE(columns.pingedAt.isNull());
    EXPECT_TRUE(columns.lastPing.isNull());
}

namespace
{

QStringList* capturedWarnings = nullptr;

void captureWarning(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    if (capturedWarnings && type != QtDebugMsg && type != QtInfoMsg)
        capturedWarnings->append(text);
}

} // namespace

// The statements prepared on a connection are let go while it is still open: closing it (a
// restart, a stop, the end) leaves nothing for the driver to complain about.
TEST_P(PingWriterTest, ClosingTheConnectionAfterABatchLeavesNoDriverWarning)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(GetParam());
    TempInventory inventory(GetParam());
    DbConnection& db = inventory.connection();
    const int key = Devices::insert(db, Device {QStringLiteral("127.0.0.1")});
    PingWriter writer(db);
    writer.add(key, 45000.5, 45000.6, std::nullopt);
    writer.add(key, 45000.5, 45000.6, 45000.5);
    writer.flush();

    QStringList warnings;
    capturedWarnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(captureWarning);
    db.close();
    qInstallMessageHandler(previous);
    capturedWarnings = nullptr;
    EXPECT_EQ(warnings, QStringList());

    // A new connection gets new statements.
    db.open();
    writer.add(key, 45001.5, 45001.6, 45001.5);
    writer.flush();
    EXPECT_EQ(Devices::read(db, key).lastPing.toDouble(), 45001.5);
}
