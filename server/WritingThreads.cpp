#include "server/WritingThreads.h"

#include "platform/db/BatchWriter.h"
#include "server/AlertJudge.h"

#include <algorithm>

WritingThreads::WritingThreads(AlertJudge& judge, const QString& what)
    : FJudge(judge)
    , FWhat(what)
{
    for (auto& slot : FSlots)
        slot = std::make_unique<Slot>();
}

bool WritingThreads::free() const
{
    return FSent.size() < FSlots.size() || FSent.front()->writer.free();
}

void WritingThreads::open(const DbConnection& like)
{
    for (auto& slot : FSlots) {
        if (std::find(FSent.begin(), FSent.end(), slot.get()) != FSent.end())
            continue;
        // The thread opens its connection before any job; this one has nothing more to do.
        slot->writer.send(like, [](DbThread::Context&) {});
        FSent.push_back(slot.get());
    }
}

void WritingThreads::send(const DbConnection& like, QList<BatchRows> batch)
{
    if (FSent.size() == FSlots.size())
        settleOldest();
    const auto idle = std::find_if(FSlots.begin(), FSlots.end(), [this](const auto& slot) {
        return std::find(FSent.begin(), FSent.end(), slot.get()) == FSent.end();
    });
    Slot& slot = **idle;
    slot.told = FJudge.takeUnwritten();
    // The job may run twice (a failed batch is sent again): the writers start afresh each time.
    slot.writer.send(like, [this, batch = std::move(batch)](DbThread::Context& context) {
        QList<BatchWriter*> used;
        for (const BatchRows& rows : batch) {
            if (rows.rows.isEmpty())
                continue;
            BatchWriter& writer = context.writer(rows.table, FWhat);
            writer.discard();
            for (const QVariantList& row : rows.rows)
                writer.add(row);
            used.append(&writer);
        }
        if (!used.isEmpty())
            BatchWriter::writeTogether(used, FWhat);
    });
    FSent.push_back(&slot);
}

void WritingThreads::settleOldest()
{
    Slot& slot = *FSent.front();
    if (slot.writer.holdsFailed())
        slot.writer.resend();
    slot.writer.wait();
    FJudge.written(std::exchange(slot.told, {}));
    FSent.pop_front();
}

void WritingThreads::settle()
{
    while (!FSent.empty())
        settleOldest();
}

void WritingThreads::drop()
{
    for (Slot* slot : FSent) {
        if (slot->writer.drop())
            FJudge.written(slot->told);
        slot->told = {};
    }
    FSent.clear();
}

void WritingThreads::closeConnections()
{
    for (auto& slot : FSlots)
        slot->writer.closeConnection();
}
