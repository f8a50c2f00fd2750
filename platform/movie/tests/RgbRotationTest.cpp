/*
 * Rotates a small frame whose pixels are letters by each quarter turn and compares size, stride
 * and bytes with the expected picture.
 */
#include "RgbRotation.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

using platform::movie::MovieFrame;
using platform::movie::RgbRotation;

namespace {

// Each pixel's three bytes carry one letter, so a picture reads as rows of letters.
MovieFrame letterFrame(const std::vector<std::string>& rows)
{
    // Rows must be non-empty and of equal length; the stride is exactly width times three, so rows
    // carry no padding.
    MovieFrame frame;
    frame.height = static_cast<int>(rows.size());
    frame.width = static_cast<int>(rows.front().size());
    frame.stride = static_cast<std::size_t>(frame.width) * 3;
    for (const auto& row : rows)
        for (char letter : row)
            frame.pixels.insert(frame.pixels.end(), 3, static_cast<std::uint8_t>(letter));
    return frame;
}

struct TurnCase {
    int degrees;
    std::vector<std::string> expected;
};

void PrintTo(const TurnCase& c, std::ostream* out)
{
    *out << c.degrees << " degrees";
}

class Turn : public ::testing::TestWithParam<TurnCase> {};

// Checking the stride too means the turned frame must also be packed without padding.
TEST_P(Turn, MovesPixelsClockwise)
{
    const MovieFrame source = letterFrame({"abc", "def"});

    const MovieFrame turned = RgbRotation::rotatedClockwise(source, GetParam().degrees);

    const MovieFrame expected = letterFrame(GetParam().expected);
    EXPECT_EQ(turned.width, expected.width);
    EXPECT_EQ(turned.height, expected.height);
    EXPECT_EQ(turned.stride, expected.stride);
    EXPECT_EQ(turned.pixels, expected.pixels);
}

// The 3x2 source turned 90 degrees becomes 2x3: its left column read bottom to top, d then a, is
// the new top row.
INSTANTIATE_TEST_SUITE_P(Quarters, Turn,
                         ::testing::Values(TurnCase{90, {"da", "eb", "fc"}}, TurnCase{180, {"fed", "cba"}},
                                           TurnCase{270, {"cf", "be", "ad"}}),
                         [](const auto& info) { return "Degrees" + std::to_string(info.param.degrees); });

}  // namespace
