#include "text/RoundTripText.h"

#include <gtest/gtest.h>

// Under a millisecond three significant digits, so that a LAN's answers stay apart; above it as
// many decimals as make a difference.
TEST(RoundTripText, ShowsWhatMakesADifference)
{
    const struct {
        double ms;
        const char* text;
    } cases[] = {
        {0, "0 ms"},
        {0.0004, "< 0.001 ms"},
        {0.00123, "0.00123 ms"},
        {0.042, "0.042 ms"},
        {0.04251, "0.0425 ms"},
        {0.5, "0.5 ms"},
        {0.9996, "1.00 ms"},
        {1, "1.00 ms"},
        {7.456, "7.46 ms"},
        {23.44, "23.4 ms"},
        {250.4, "250 ms"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roundTripText(c.ms).toStdString(), c.text) << c.ms;
}
