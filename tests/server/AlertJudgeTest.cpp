// Which attempts change a device's state for its alerts: the stored row before the write and the
// row the write leaves, by the client's red rule.
#include "server/AlertJudge.h"

#include <gtest/gtest.h>

namespace
{

constexpr double Day = 45306; // 15.01.24 00:00:00
double at(int seconds)
{
    return Day + seconds / 86400.0;
}

using Event = AlertChange::Event;

TEST(AlertJudgeTest, DownOnceRedUpOnTheFirstAnswerAfter)
{
    const struct {
        const char* what;
        AlertJudge::Stored before;
        bool answered;
        int pingSeconds;
        std::optional<Event> expected;
    } cases[] = {
        {"answered, then silent: late, not yet down", {at(0), at(0), 60}, false, 61, std::nullopt},
        {"silent for exactly twice the interval: still late", {at(0), at(60), 60}, false, 120, std::nullopt},
        {"silent for more than twice the interval: down", {at(0), at(61), 60}, false, 121, Event::Down},
        {"down already: nothing more", {at(0), at(121), 60}, false, 181, std::nullopt},
        {"down, then answers: up", {at(0), at(181), 60}, true, 241, Event::Up},
        {"late, then answers: nothing was told", {at(0), at(61), 60}, true, 121, std::nullopt},
        {"answers again and again: nothing", {at(0), at(0), 60}, true, 60, std::nullopt},
        {"not monitored (interval 0): never told", {0, at(0), 0}, false, 60, std::nullopt},
        {"new, never tried, silent: down at once", {0, 0, 60}, false, 10, Event::Down},
        {"new, never tried, answers: nothing", {0, 0, 60}, true, 10, std::nullopt},
        {"never answered, tried before: down already", {0, at(0), 60}, false, 60, std::nullopt},
        {"never answered, answers now: up", {0, at(0), 60}, true, 60, Event::Up},
        // Judged by the stored row, not by how long the server was away: an hour's pause and a
        // silent device is red at once, as the client shows it.
        {"answered at its last attempt an hour ago, silent now: down", {at(0), at(0), 60}, false, 3600,
            Event::Down},
        {"answered at its last attempt, silent one interval later: late", {at(3600), at(3600), 60}, false,
            3660, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AlertJudge::judge(c.before, c.answered, at(c.pingSeconds)), c.expected) << c.what;
}

// A change is told only once its row is in the inventory: rows the database refused are judged
// again from the same stored row in the next pass.
TEST(AlertJudgeTest, ChangesWaitForTheirRowsToBeWritten)
{
    AlertJudge judge;
    judge.attempted(1, QStringLiteral("10.0.0.1"), {0, 0, 60}, false, at(0));
    EXPECT_TRUE(judge.take().isEmpty());
    judge.dropUnwritten();
    judge.written();
    EXPECT_TRUE(judge.take().isEmpty());

    judge.attempted(1, QStringLiteral("10.0.0.1"), {at(0), at(121), 60}, true, at(181));
    judge.attempted(2, QStringLiteral("10.0.0.2"), {at(0), at(0), 60}, true, at(181));
    judge.written();
    const QList<AlertChange> changes = judge.take();
    ASSERT_EQ(changes.size(), 1);
    EXPECT_EQ(changes[0].key, 1);
    EXPECT_EQ(changes[0].eventName(), QStringLiteral("up"));
    EXPECT_EQ(changes[0].lastAnswer, at(181));
    EXPECT_TRUE(judge.take().isEmpty());
}

} // namespace
