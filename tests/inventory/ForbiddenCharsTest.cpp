/*
 * Pins the forbidden-character set: its size of 27, every sign in the expected list refused, and a
 * sample of ordinary characters, two of them outside ASCII, accepted.
 */
#include "inventory/ForbiddenChars.h"

#include <gtest/gtest.h>

namespace
{

TEST(ForbiddenCharsTest, HoldsTheSignsThatCouldBreakAQuotedText)
{
    const QString chars = ForbiddenChars();
    EXPECT_EQ(chars.size(), 27);
    const char16_t expected[] = u"!\"#\u00A4%&/()=?@\u00A3${[]}+\\'*^\u00A8~`\u00B4";
    for (const QChar c : QStringView(expected))
        EXPECT_TRUE(isForbiddenChar(c)) << int(c.unicode());
    for (const QChar c : QStringView(u"aZ09 .-_:;,<>|\u00E9\u20AC"))
        EXPECT_FALSE(isForbiddenChar(c)) << int(c.unicode());
}

} // namespace
