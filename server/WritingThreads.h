#pragma once

#include "platform/db/BatchTable.h"
#include "platform/db/DbThread.h"
#include "server/AlertJudge.h"

#include <QList>
#include <QVariantList>

#include <array>
#include <deque>
#include <memory>

class DbConnection;

// The batches of a pass on PostgreSQL, written by a few threads, each on a connection of its own,
// while the pass goes on pinging and claiming: the database works in processes of its own, and
// two of them write a pass's rows in about half the time of one. Batches are settled in the order
// they were sent, so that their changes reach the judge oldest first, and only once their rows
// are in.
class WritingThreads
{
public:
    static constexpr int Threads = 2;

    // what names the work in messages.
    WritingThreads(AlertJudge& judge, const QString& what);

    // Opens the threads' connections (or finds those idle a while still answering) ahead of the
    // first batch; a failure is thrown where a batch would throw it.
    void open(const DbConnection& like);
    // A batch can be sent now without waiting for one before.
    bool free() const;
    // Whether batches were sent and not settled yet (or one failed).
    bool holds() const { return !FSent.empty(); }
    // Sends rows of a few tables, all or nothing, with what the judge holds unwritten now; where
    // every thread is busy, the oldest batch is settled first. Throws its failure (DbError).
    void send(const DbConnection& like, QList<BatchRows> batch);
    // Rows a device needs at least in each part for spread() to split a batch.
    static constexpr int SpreadRows = 250;
    // Like send(), split by device among the threads where the batch is large enough, so that the
    // rows the pass ends with are written by all of them at once; each part is all or nothing.
    void spread(const DbConnection& like, QList<BatchRows> batch);
    // Waits for every batch sent, oldest first; a batch that failed is sent again first. Throws the
    // first failure; that batch and those after it stay.
    void settle();
    // Forgets the batches sent; those under way are waited for, and the changes of those that were
    // written go to the judge.
    void drop();
    void closeConnections();

private:
    struct Slot {
        DbThread writer;
        AlertJudge::Told told;
    };
    void settleOldest();
    void sendPart(const DbConnection& like, QList<BatchRows> batch, AlertJudge::Told told);

    AlertJudge& FJudge;
    const QString FWhat;
    std::array<std::unique_ptr<Slot>, Threads> FSlots;
    // The slots with a batch, oldest first.
    std::deque<Slot*> FSent;
};
