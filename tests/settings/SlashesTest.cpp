/*
 * Checks that the two converters swap only path separators and leave drive letters, dots and names
 * as they are.
 */
#include "settings/Slashes.h"

#include <gtest/gtest.h>

namespace
{

TEST(SlashesTest, ConvertsOnlyTheSeparators)
{
    EXPECT_EQ(ToForwardSlashes(QStringLiteral("C:\\Help\\a/b.hlp")), u"C:/Help/a/b.hlp");
    EXPECT_EQ(ToBackSlashes(QStringLiteral("/usr/share/vigilo\\x.hlp")), u"\\usr\\share\\vigilo\\x.hlp");
}

} // namespace
