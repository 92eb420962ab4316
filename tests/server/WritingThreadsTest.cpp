// The writing threads of a pass on PostgreSQL: a batch spread among them by device is written
// whole, and the changes of its devices reach the judge once, when their rows are in.
#include "server/WritingThreads.h"

#include "inventory/DayCount.h"
#include "platform/db/DbConnection.h"
#include "server/AlertJudge.h"
#include "tests/support/TempInventory.h"

#include <gtest/gtest.h>

#include <algorithm>

TEST(WritingThreadsTest, ASpreadBatchIsWrittenWholeAndItsChangesToldOnce)
{
    SKIP_UNLESS_ENGINE_AVAILABLE(DbEngine::PostgreSQL);
    TempInventory inventory(DbEngine::PostgreSQL);
    DbConnection& db = inventory.connection();
    db.execute(QStringLiteral("create table Tally (Id integer primary key, Total integer not null)"));
    const BatchTable tally {QStringLiteral("Tally"), BatchTable::Mode::Insert, {QStringLiteral("Id")},
        {{QStringLiteral("Total")}}};

    // Enough devices for every thread to get a part; every hundredth one goes down now.
    constexpr int Devices = 1000;
    AlertJudge judge;
    QList<QVariantList> rows;
    QList<qint64> down;
    const double now = nowDayCount();
    for (int key = 1; key <= Devices; ++key) {
        rows.append({key, key});
        if (key % 100 == 0) {
            judge.attempted(key, QStringLiteral("10.0.0.1"), {now - 1, now - 1, 60}, false, now);
            down << key;
        }
    }
    WritingThreads threads(judge, QStringLiteral("Writing the tally"));
    threads.open(db);
    threads.spread(db, {{tally, rows}});
    EXPECT_TRUE(judge.take().isEmpty()) << "told before the rows were in";
    threads.settle();

    DbRows stored = db.run(QStringLiteral("select count(*), sum(Total) from Tally"));
    ASSERT_TRUE(stored.next());
    EXPECT_EQ(stored.value(0).toInt(), Devices);
    EXPECT_EQ(stored.value(1).toLongLong(), qint64(Devices) * (Devices + 1) / 2);
    QList<qint64> told;
    for (const AlertChange& change : judge.take())
        told << change.key;
    std::sort(told.begin(), told.end());
    EXPECT_EQ(told, down);
}
