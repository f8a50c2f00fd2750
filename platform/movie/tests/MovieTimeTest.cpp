/*
 * Checks that MovieTime values with different scales compare by the time they stand for, and that
 * conversion to seconds truncates toward whole seconds.
 */
#include "MovieTime.h"

#include <gtest/gtest.h>

using platform::movie::compareMovieTimes;
using platform::movie::MovieTime;

namespace {

struct Comparison {
    MovieTime a;
    MovieTime b;
    int expected;
};

TEST(MovieTime, comparesAcrossScalesExactly)
{
    // 1001/30000 beats 20/600 because 20/600 equals 1000/30000; in the last case the cross
    // products pass 64 bits, yet INT64_MAX/600 still comes out smaller than INT64_MAX/599.
    const Comparison cases[] = {
        {{600, 600, 0}, {1, 1, 0}, 0},
        {{599, 600, 0}, {1, 1, 0}, -1},
        {{1201, 600, 0}, {2, 1, 0}, 1},
        {{1001, 30000, 0}, {20, 600, 0}, 1},
        {{1000, 30000, 0}, {20, 600, 0}, 0},
        // Products past 64 bits still compare.
        {{INT64_MAX, 600, 0}, {INT64_MAX, 599, 0}, -1},
    };
    for (const Comparison& comparison : cases) {
        EXPECT_EQ(compareMovieTimes(comparison.a, comparison.b), comparison.expected)
            << comparison.a.value << "/" << comparison.a.scale << " vs " << comparison.b.value << "/"
            << comparison.b.scale;
        // Swapping the operands must negate the result, so each case also checks the reverse
        // order.
        EXPECT_EQ(compareMovieTimes(comparison.b, comparison.a), -comparison.expected);
    }
}

TEST(MovieTime, wholeSecondsAreTruncated)
{
    // 300 giving 0.5 s shows 600 units a second here, so 6539 is about 10.9 s and truncates to 10.
    EXPECT_EQ(MovieTime::fromValue(6539).wholeSeconds(), 10);
    EXPECT_EQ(MovieTime::fromValue(599).wholeSeconds(), 0);
    EXPECT_DOUBLE_EQ(MovieTime::fromValue(300).seconds(), 0.5);
}

}  // namespace
