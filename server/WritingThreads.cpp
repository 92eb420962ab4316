/*
 * Keeps Threads slots, each a DbThread together with the judge's changes that belong to its batch.
 * FSent is a queue of busy slots, oldest first. sendPart fills the first idle slot, settling the
 * oldest one first when none is idle. settleOldest waits for the oldest batch, resending it if it
 * failed. It then hands that batch's changes to the judge and frees the slot. spread splits one
 * batch by device into a part per slot.
 */
#include "server/WritingThreads.h"

#include "platform/db/BatchWriter.h"
#include "server/AlertJudge.h"

#include <QHash>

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
    // The oldest batch is the one sendPart would settle first. If its writer is already free,
    // sending does not block.
    return FSent.size() < FSlots.size() || FSent.front()->writer.free();
}

void WritingThreads::open(const DbConnection& like)
{
    for (auto& slot : FSlots) {
        // Slots that already hold a batch are skipped, so a slot is never queued twice.
        if (std::find(FSent.begin(), FSent.end(), slot.get()) != FSent.end())
            continue;
        // The thread opens its connection before any job; this one has nothing more to do.
        slot->writer.send(like, [](DbThread::Context&) {});
        FSent.push_back(slot.get());
    }
}

namespace
{

// The device a row is of: the first key of every table the pass writes.
qint64 deviceOf(const QVariantList& row)
{
    return row.value(0).toLongLong();
}

} // namespace

void WritingThreads::send(const DbConnection& like, QList<BatchRows> batch)
{
    sendPart(like, std::move(batch), FJudge.takeUnwritten());
}

void WritingThreads::spread(const DbConnection& like, QList<BatchRows> batch)
{
    // Counts devices by the rows of the first table, taken as one row per device.
    const qsizetype devices = batch.isEmpty() ? 0 : batch.first().rows.size();
    // With SpreadRows 250 and two threads: 500 devices give two parts and 499 give one. With 600
    // devices, devices 0–299 go to part 0 and 300–599 to part 1.
    const qsizetype parts = devices >= 2 * SpreadRows ? qsizetype(FSlots.size()) : 1;
    // A device goes into one part with all its rows and its changes, so that each part is whole.
    QHash<qint64, qsizetype> partOf;
    for (qsizetype i = 0; i < devices; ++i)
        partOf.insert(deviceOf(batch.first().rows[i]), i * parts / devices);
    QList<QList<BatchRows>> batches(parts);
    for (const BatchRows& rows : std::as_const(batch)) {
        // Every part gets an entry for every table, even an empty one; the job skips tables with
        // no rows.
        for (QList<BatchRows>& part : batches)
            part.append({rows.table, {}});
        for (const QVariantList& row : rows.rows)
            batches[partOf.value(deviceOf(row))].last().rows.append(row);
    }
    // The unwritten changes are taken once for the whole batch and split by device key, like the
    // rows. Unknown keys go to part 0.
    const AlertJudge::Told told = FJudge.takeUnwritten();
    QList<AlertJudge::Told> tolds(parts);
    for (const AlertChange& change : told.changes)
        tolds[partOf.value(change.key)].changes.append(change);
    for (const AlertChange& device : told.stillDown)
        tolds[partOf.value(device.key)].stillDown.append(device);
    for (qsizetype part = 0; part < parts; ++part)
        sendPart(like, std::move(batches[part]), std::move(tolds[part]));
}

void WritingThreads::sendPart(const DbConnection& like, QList<BatchRows> batch, AlertJudge::Told told)
{
    // Settling here may wait for the oldest batch and may throw its failure.
    if (FSent.size() == FSlots.size())
        settleOldest();
    const auto idle = std::find_if(FSlots.begin(), FSlots.end(), [this](const auto& slot) {
        return std::find(FSent.begin(), FSent.end(), slot.get()) == FSent.end();
    });
    Slot& slot = **idle;
    slot.told = std::move(told);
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
    // exchange leaves the slot's told empty for its next batch.
    FJudge.written(std::exchange(slot.told, {}));
    // Reached only if wait did not throw. On a failure the slot stays at the front with its
    // changes, and the judge hears nothing for it.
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
        // The changes go to the judge only when drop reports the rows written; they are cleared
        // either way.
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
