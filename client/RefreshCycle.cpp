/*
 * Counts the timer's seconds and decides when a re-read is due. advance adds one second; readDone
 * and reset set the count to 0; skip does so only while no failed re-read is pending, so a failure
 * keeps its retry rhythm.
 */
#include "client/RefreshCycle.h"

#include <QTimerEvent>

RefreshCycle::RefreshCycle(QObject* parent)
    : QObject(parent)
{
}

void RefreshCycle::start()
{
    FReadFailed = false;
    FTimer.start(1000, this);
}

void RefreshCycle::stop()
{
    FTimer.stop();
}

bool RefreshCycle::due() const
{
    // A re-read that fails leaves the count going on; it is tried again every RefreshTicks seconds.
    return FTicks >= RefreshTicks && FTicks % RefreshTicks == 0;
}

void RefreshCycle::skip()
{
    if (!FReadFailed)
        FTicks = 0;
}

void RefreshCycle::readDone()
{
    FTicks = 0;
    FReadFailed = false;
}

bool RefreshCycle::readFailedNow()
{
    const bool first = !FReadFailed;
    FReadFailed = true;
    return first;
}

void RefreshCycle::reset()
{
    FTicks = 0;
    FReadFailed = false;
}

void RefreshCycle::timerEvent(QTimerEvent* event)
{
    // Only this object's own timer emits second(); any other timer event goes to the base class.
    if (event->timerId() == FTimer.timerId()) {
        emit second();
        return;
    }
    QObject::timerEvent(event);
}
