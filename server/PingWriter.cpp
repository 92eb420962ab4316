/*
 * Collects outcome rows in a batch writer and times the oldest one, so the pass knows when the
 * batch is due and can commit it alone or with another writer's rows.
 */
#include "server/PingWriter.h"

#include "inventory/Inventory.h"
#include "text/Counted.h"

#include <QVariantList>

PingWriter::PingWriter(DbConnection& connection)
    : FRows(connection, Inventory::outcomes(), QStringLiteral("Writing the outcome of the pass"))
{
}

PingWriter::~PingWriter() = default;

void PingWriter::add(qint64 key, double pingedAt, double nextPing, std::optional<double> lastPing)
{
    // The timer starts only with the first row of an empty batch.
    if (FRows.pending() == 0)
        FOldest.start();
    FRows.add(
        {key, pingedAt, nextPing, lastPing ? QVariant(*lastPing) : QVariant(QMetaType::fromType<double>())});
}

bool PingWriter::due(int waitMs) const
{
    // Oldest row 200 ms old, wait 60: 260 ≥ 250, so it goes now.
    return FRows.pending() > 0 && FOldest.elapsed() + waitMs >= BatchMs;
}

void PingWriter::discard()
{
    FRows.discard();
}

void PingWriter::flush(BatchWriter* alongside)
{
    if (FRows.pending() == 0)
        return;
    QList<BatchWriter*> writers {&FRows};
    if (alongside)
        writers.append(alongside);
    BatchWriter::writeTogether(writers,
        QStringLiteral("The outcome of %1").arg(counted(qint64(FRows.pending()), QStringLiteral("device"))));
}
