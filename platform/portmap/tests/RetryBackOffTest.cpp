// The waits between failed rounds: doubling from the first, held at the longest, and back to
// the first after a success.

#include "RetryBackOff.h"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <string>
#include <vector>

namespace platform::portmap {
namespace {

using namespace std::chrono_literals;
using Waits = std::vector<std::chrono::milliseconds>;
// The largest millisecond count, so a wait that would double past it has nowhere to go but this
// value.
constexpr std::chrono::milliseconds endOfRange = std::chrono::milliseconds::max();
// Integer division leaves 2 × third within range, but 4 × third is past it, so the third wait must
// clamp to endOfRange.
constexpr std::chrono::milliseconds thirdOfRange{endOfRange.count() / 3};

// One row: the constructor's first and longest waits, and the results expected from successive
// nextWait calls in order.
struct BackOffCase {
    const char* name;
    std::chrono::milliseconds first;
    std::chrono::milliseconds longest;
    Waits waits;
};

// Google Test prints a parameter through this overload in failure messages, so a failing row shows
// its name rather than raw bytes.
void PrintTo(const BackOffCase& value, std::ostream* out) { *out << value.name; }

class RetryBackOffTest : public ::testing::TestWithParam<BackOffCase> {};

TEST_P(RetryBackOffTest, WaitsDoubleUpToTheLongest) {
    RetryBackOff backOff(GetParam().first, GetParam().longest);
    Waits waits;
    // Calls nextWait exactly as often as the row expects, so the comparison checks each value, not
    // just the length.
    for (std::size_t index = 0; index < GetParam().waits.size(); ++index) waits.push_back(backOff.nextWait());
    EXPECT_EQ(waits, GetParam().waits);
}

// Each row's name becomes its test's suffix, so names must be unique and use only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(
    Spans, RetryBackOffTest,
    ::testing::Values(BackOffCase{"TenSecondsToFiveMinutes", 10s, 300s, {10s, 20s, 40s, 80s, 160s, 300s, 300s}},
                      BackOffCase{"LongestNotAPowerOfTwo", 100ms, 500ms, {100ms, 200ms, 400ms, 500ms, 500ms}},
                      BackOffCase{"FirstIsLongest", 3s, 3s, {3s, 3s, 3s}},
                      BackOffCase{"LongestBelowFirstIsTheFirst", 2s, 1s, {2s, 2s}},
                      // Doubling the second wait would overflow.
                      BackOffCase{"NearTheEndOfTheRange", thirdOfRange, endOfRange,
                                  {thirdOfRange, 2 * thirdOfRange, endOfRange, endOfRange}}),
    [](const ::testing::TestParamInfo<BackOffCase>& info) { return std::string(info.param.name); });

// The three calls yield 1s, 2s and 4s, so without the reset the next wait would be 8s.
TEST(RetryBackOffResetTest, SuccessStartsTheWaitsOver) {
    RetryBackOff backOff(1s, 60s);
    backOff.nextWait();
    backOff.nextWait();
    backOff.nextWait();

    backOff.reset();

    EXPECT_EQ(backOff.nextWait(), 1s);
    EXPECT_EQ(backOff.nextWait(), 2s);
}

}  // namespace
}  // namespace platform::portmap
