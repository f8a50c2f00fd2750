/*
 * Tests three text helpers: nthFieldB splitting on a separator with fields counted from one,
 * endOfLine giving a line feed, and inStr finding a substring at a one-based position.
 */
#include "TextFunctions.h"

#include <gtest/gtest.h>

namespace forgekit {
namespace {

TEST(TextFunctionsTest, NthFieldBCutsAtTheSeparator) {
    struct Case {
        const char* text;
        const char* separator;
        int field;
        const char* expected;
    };
    // Field numbers outside 1 to the field count give empty text. A text without the separator is
    // its own first field, and an empty separator returns the whole text.
    const Case cases[] = {
        {"0\n", "\n", 1, "0"},      {"first\nsecond", "\n", 2, "second"}, {"no separator", "\n", 1, "no separator"},
        {"", "\n", 1, ""},          {"\n0\n", "\n", 1, ""},                {"a,b", ",", 3, ""},
        {"a,b", ",", 0, ""},        {"a::b", "::", 2, "b"},                {"text", "", 1, "text"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(nthFieldB(c.text, c.separator, c.field), QString(c.expected)) << c.text << " field " << c.field;
}

TEST(TextFunctionsTest, EndOfLineIsTheLineFeed) { EXPECT_EQ(endOfLine(), "\n"); }

TEST(TextFunctionsTest, InStrCountsFromOneAndGivesZeroWhenAbsent) {
    struct Case {
        int start;
        const char* source;
        const char* find;
        int expected;
    };
    // Start 2 skips the first match in "Safari.app Safari.app", so the second is found at position
    // 12. Matching is case-sensitive, and an empty search text gives 0.
    const Case cases[] = {
        {0, "/Applications/Safari.app/Contents", "Safari.app", 15},
        {1, "Safari.app", "Safari.app", 1},
        {0, "safari.app", "Safari.app", 0},
        {0, "Safari", "Safari.app", 0},
        {2, "Safari.app Safari.app", "Safari.app", 12},
        {0, "anything", "", 0},
    };
    for (const Case& c : cases) EXPECT_EQ(inStr(c.start, c.source, c.find), c.expected) << c.source;
}

}  // namespace
}  // namespace forgekit
