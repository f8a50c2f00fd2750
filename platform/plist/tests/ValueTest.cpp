/*
 * Checks the lenient conversions of Value. Each parameter pairs a Value with the integer, real and
 * boolean that toInteger, toReal and toBool must return, and the one parameterized test compares
 * all three.
 */
#include "Value.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

namespace platform::plist {
namespace {

struct LenientCase {
    const char* name;
    Value value;
    std::int64_t integer;
    double real;
    bool boolean;
};

// gtest prints a parameter through PrintTo. Printing only the name keeps failure output short and
// matches the test names.
void PrintTo(const LenientCase& c, std::ostream* out) { *out << c.name; }

class LenientReadingTest : public testing::TestWithParam<LenientCase> {};

TEST_P(LenientReadingTest, ReadsAsHandEditedSettingsNeed) {
    const LenientCase& c = GetParam();
    EXPECT_EQ(c.value.toInteger(), c.integer);
    EXPECT_DOUBLE_EQ(c.value.toReal(), c.real);
    EXPECT_EQ(c.value.toBool(), c.boolean);
}

// A string reads its leading number and stops at other characters, so "12abc" gives 12. Reals go
// toward zero, so -3.9 gives -3, and are clamped to the int64 range. Null and arrays read as zero
// and false.
INSTANTIATE_TEST_SUITE_P(
    Values, LenientReadingTest,
    testing::Values(
        LenientCase{"StringWithTrailingLetters", Value("12abc"), 12, 12, true},
        LenientCase{"StringWithoutDigits", Value("abc"), 0, 0, false},
        LenientCase{"StringYes", Value("YES"), 0, 0, true},
        LenientCase{"StringNo", Value("no"), 0, 0, false},
        LenientCase{"StringZero", Value("0"), 0, 0, false},
        LenientCase{"StringOne", Value("1"), 1, 1, true},
        LenientCase{"StringFraction", Value(" 2.5"), 2, 2.5, true},
        LenientCase{"RealTruncated", Value(3.9), 3, 3.9, true},
        LenientCase{"NegativeRealTruncated", Value(-3.9), -3, -3.9, true},
        LenientCase{"RealBeyondInt64", Value(1e300), INT64_MAX, 1e300, true},
        LenientCase{"RealBelowInt64", Value(-1e300), INT64_MIN, -1e300, true},
        LenientCase{"True", Value(true), 1, 1, true},
        LenientCase{"False", Value(false), 0, 0, false},
        LenientCase{"Null", Value(), 0, 0, false},
        LenientCase{"Array", Value(Array{1}), 0, 0, false}),
    [](const testing::TestParamInfo<LenientCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform::plist
