/*
 * Keeps the main window's connection tied to the file it opened: remember records it, check closes
 * the connection and throws when it changed, and reconnect reopens and records it again.
 */
#include "client/ConnectionWatch.h"

#include "framework/db/TADOLink.h"
#include "platform/db/DbConnection.h"
#include "platform/db/DbError.h"
#include "platform/db/SQLiteFileWatch.h"

#include <QSignalBlocker>

ConnectionWatch::ConnectionWatch(DbConnection& connection, TADOLink& link)
    : FConnection(connection)
    , FLink(link)
    , FFile(std::make_unique<SQLiteFileWatch>())
{
}

ConnectionWatch::~ConnectionWatch() = default;

void ConnectionWatch::remember()
{
    FFile->remember(FConnection);
}

void ConnectionWatch::check()
{
    const QString changed = FFile->changed(FConnection);
    if (changed.isEmpty())
        return;
    {
        // The queries are not told: the rows read last stay on screen, under the red counter.
        const QSignalBlocker blocker(FConnection);
        FFile->close(FConnection);
    }
    throw DbError(changed);
}

void ConnectionWatch::reconnect()
{
    // The connection's signals stay blocked while the link reconnects, so the open queries keep
    // the rows read last.
    const QSignalBlocker blocker(FConnection);
    FLink.Connect();
    FFile->remember(FConnection);
}
