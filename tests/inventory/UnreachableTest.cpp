// The rule of "unreachable" on small trees of devices: silent behind a parent that is red.
#include "inventory/DayCount.h"
#include "inventory/Unreachable.h"

#include <gtest/gtest.h>

namespace
{

constexpr double Day = 46000;
double at(int seconds)
{
    return addSeconds(Day, seconds);
}

// Pinged every 60 s, last tried at 600 s.
const Unreachable::State Answering {at(600), at(600), 60};
const Unreachable::State Late {at(540), at(600), 60}; // yellow
const Unreachable::State Red {at(300), at(600), 60};
const Unreachable::State NeverTried {0, 0, 60};
const Unreachable::State NotPinged {at(300), at(600), 0};

TEST(Unreachable, SilentBehindARedParent)
{
    // Router 1 red; switch 2 red behind it; 3 yellow behind 2; 4 answering behind 1; 5 never
    // tried behind 1; 6 silent behind a yellow 7; 8 silent behind a parent that is not pinged.
    const QHash<qint64, Unreachable::State> states {{1, Red}, {2, Red}, {3, Late}, {4, Answering},
        {5, NeverTried}, {6, Red}, {7, Late}, {8, Red}, {9, NotPinged}};
    const QHash<qint64, qint64> parents {{2, 1}, {3, 2}, {4, 1}, {5, 1}, {6, 7}, {8, 9}, {10, 1}};
    const QHash<qint64, qint64> unreachable = Unreachable::behind(states, parents);
    EXPECT_EQ(unreachable, (QHash<qint64, qint64> {{2, 1}, {3, 2}}));
    const struct {
        qint64 device;
        int behind;
    } counts[] = {{1, 2}, {2, 1}, {3, 0}, {7, 0}};
    for (const auto& c : counts)
        EXPECT_EQ(Unreachable::countBehind(c.device, unreachable), c.behind) << c.device;
    EXPECT_FALSE(Unreachable::silent(NeverTried));
    EXPECT_FALSE(Unreachable::silent(NotPinged));
    EXPECT_TRUE(Unreachable::silent(Late));
}

} // namespace
