#include "server/AlertJudge.h"

#include "inventory/LastPingState.h"

// The verdict reads the stored row only, never the clock or a memory of earlier passes, so that a
// restarted server and every server sharing the inventory judge a row alike: one "down" and one
// "up" per outage. The rule is the red cell of the client, measured from the last attempt:
// - a device that answered and then falls silent is down once its last answer lies more than
//   twice its interval before the attempt; while it is only late (yellow) nothing is told;
// - a device never tried before is not down; one that has never answered is down at its first
//   unanswered attempt;
// - a device last tried long ago (the server was stopped) is judged by the same rule, as the
//   client colours it: silent at its first attempt after a long pause, it is down at once;
// - interval 0 or less is never pinged, so it never changes;
// - up is the first answer of a device that was down.
// The interval read with the row judges both rows: an operator's change counts from then on.
std::optional<AlertChange::Event> AlertJudge::judge(const Stored& before, bool answered, double pingTime)
{
    const bool wasDown = IsDown(before.lastPing, before.pingedAt, before.interval);
    if (answered)
        return wasDown ? std::optional(AlertChange::Event::Up) : std::nullopt;
    const bool isDown = IsDown(before.lastPing, pingTime, before.interval);
    return isDown && !wasDown ? std::optional(AlertChange::Event::Down) : std::nullopt;
}

void AlertJudge::attempted(
    qint64 key, const QString& address, const Stored& before, bool answered, double pingTime)
{
    const std::optional<AlertChange::Event> event = judge(before, answered, pingTime);
    const bool stillDown = !event && !answered && IsDown(before.lastPing, before.pingedAt, before.interval);
    if (!event && !stillDown)
        return;
    AlertChange change;
    change.event = event.value_or(AlertChange::Event::Down);
    change.key = key;
    change.address = address;
    change.lastAnswer = answered ? pingTime : before.lastPing;
    change.time = pingTime;
    change.previousAttempt = before.pingedAt;
    (stillDown ? FUnwritten.stillDown : FUnwritten.changes).append(change);
}

void AlertJudge::written()
{
    written(takeUnwritten());
}

void AlertJudge::written(const Told& told)
{
    FWritten.changes.append(told.changes);
    FWritten.stillDown.append(told.stillDown);
}

void AlertJudge::dropUnwritten()
{
    FUnwritten = {};
}
