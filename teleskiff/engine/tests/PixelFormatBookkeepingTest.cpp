// updateProtocolPixelformat: the shader code for the renderer and the pixel sizes of the Tight
// and ZRLE decoders, derived from the pixel format asked for.

#include "EngineMessages.h"
#include "LogCapture.h"
#include "ProtocolRig.h"
#include "QBXConnectionException.h"
#include "RfbBytes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using rfbbytes::format;

// One scripted case: the format written into the record, the shader code and the Tight and ZRLE
// pixel sizes expected afterwards, the depth left in the record, and log lines that must appear. A
// case that leaves shader at 0 expects a shader code of 0; an empty logged list checks no
// messages.
struct BookkeepingCase {
    const char* name;
    pixelformat asked;
    std::uint32_t shader = 0;
    std::uint8_t tightSize = 0;  // 0: refused as an unsupported depth
    std::uint8_t zrleSize = 0;
    std::uint8_t depthAfter = 0;
    std::vector<std::string> logged{};
};

// Google Test prints a parameter through this overload, so a failing case shows its name rather
// than the struct's bytes.
void PrintTo(const BookkeepingCase& scripted, std::ostream* out) {
    *out << scripted.name;
}

// The expected sizes show 32-bit pixels giving Tight 4 bytes in every accepted case, while ZRLE
// takes 3 bytes unless the depth is 32. The last three cases and ZeroDepthInOneByte leave
// tightSize at 0 and so expect a refusal.
const std::vector<BookkeepingCase> bookkeepingCases{
    {.name = "Pixels565",
     .asked = format(16, 16, 0, 1, 31, 63, 31, 11, 5, 0),
     .shader = 565,
     .tightSize = 2,
     .zrleSize = 2,
     .depthAfter = 16,
     .logged = {"clientpixelformat : depth(16 tight:2 zrle:2) max(31 63 31) shift(11 5 0) "}},
    {.name = "Pixels555",
     .asked = format(16, 15, 0, 1, 31, 31, 31, 10, 5, 0),
     .tightSize = 2,
     .zrleSize = 2,
     .depthAfter = 15},
    {.name = "Standard32BitHasAnUnusedByte",
     .asked = format(32, 24, 0, 1, 255, 255, 255, 16, 8, 0),
     .tightSize = 4,
     .zrleSize = 3,
     .depthAfter = 24},
    {.name = "EveryByteUsed",
     .asked = format(32, 32, 0, 1, 2047, 2047, 1023, 21, 10, 0),
     .tightSize = 4,
     .zrleSize = 4,
     .depthAfter = 32},
    {.name = "ChannelsReversed",
     .asked = format(32, 24, 0, 1, 255, 255, 255, 0, 8, 16),
     .shader = 0x20626772,
     .tightSize = 4,
     .zrleSize = 3,
     .depthAfter = 24,
     .logged = {"non standard color shift max(255 255 255) shift(0 8 16)", "normal     : argb", "shading now:  bgr"}},
    {.name = "ChannelsInTheHighBytes",
     .asked = format(32, 32, 0, 1, 255, 255, 255, 24, 16, 8),
     .shader = 0x20617267,
     .tightSize = 4,
     .zrleSize = 3,
     .depthAfter = 32},
    {.name = "ZeroDepthEstimatedAs16",
     .asked = format(16, 0, 0, 1, 31, 63, 31, 11, 5, 0),
     .shader = 565,
     .tightSize = 2,
     .zrleSize = 2,
     .depthAfter = 16,
     .logged = {"Server sent us a depth of zero.", "Estimation: 16"}},
    {.name = "ZeroDepthEstimatedAs32",
     .asked = format(32, 0, 0, 1, 255, 255, 255, 16, 8, 0),
     .tightSize = 4,
     .zrleSize = 3,
     .depthAfter = 32,
     .logged = {"Estimation: 32"}},
    {.name = "ZeroDepthInOneByte",
     .asked = format(8, 0, 0, 1, 7, 7, 3, 0, 3, 6),
     .logged = {"Can't estimate Depth: max(7 7 3) shift(0 3 6) ",
                "The current version only supports 15,16,24 and 32 bit pixel modes. You were connecting to a server "
                "with 8."}},
    {.name = "ZeroDepthShiftedOutOfTheWord", .asked = format(32, 0, 0, 1, 255, 255, 255, 40, 48, 56)},
    {.name = "Depth8", .asked = format(8, 8, 0, 1, 7, 7, 3, 0, 3, 6)},
    {.name = "Depth30", .asked = format(32, 30, 0, 1, 1023, 1023, 1023, 20, 10, 0)},
};

class PixelFormatBookkeepingTest : public testing::TestWithParam<BookkeepingCase> {};

TEST_P(PixelFormatBookkeepingTest, DerivesShaderAndPixelSizes) {
    const BookkeepingCase& scripted = GetParam();
    // An empty script and no closing: the case never talks to the server and only uses the
    // engine's protocol record.
    ProtocolRig rig({}, false);
    struct protocol& record = rig.engine->protocolRecord();
    // The format goes straight into the record, since updateProtocolPixelformat derives everything
    // from what the record holds.
    record.pixelformat = scripted.asked;
    // The capture is made before the call so that the messages logged during it are collected.
    platform::LogCapture capture;

    // Holds the exception's reason; nullopt means the call returned normally.
    std::optional<std::string> refusal;
    try {
        rig.engine->updateProtocolPixelformat();
    } catch (const QBXConnectionException& failure) {
        refusal = failure.reason();
    }

    // A refused case checks only the reason, because the shader and sizes are not expected to be
    // set.
    if (scripted.tightSize == 0) {
        EXPECT_EQ(refusal, "VNCClient start: unsupported bit depth");
    } else {
        EXPECT_EQ(refusal, std::nullopt);
        EXPECT_EQ(rig.engine->shader(), scripted.shader);
        EXPECT_EQ(record.tightcompressedpixelsize, scripted.tightSize);
        EXPECT_EQ(record.zrlecompressedpixelsize, scripted.zrleSize);
        // For the zero-depth cases this is the estimate written back, 16 or 32.
        EXPECT_EQ(record.pixelformat.depth, scripted.depthAfter);
    }
    // Each expected line is looked up anywhere among the messages, so the order and any other
    // lines do not matter.
    const auto messages = engineMessages(capture);
    for (const std::string& line : scripted.logged) {
        EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end()) << "not logged: " << line;
    }
}

// Test names come from the case names, so these must stay unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Formats, PixelFormatBookkeepingTest, testing::ValuesIn(bookkeepingCases),
                         [](const testing::TestParamInfo<BookkeepingCase>& info) {
                             return std::string(info.param.name);
                         });

// In memory the code of reversed channels reads r, g, b and a blank from its lowest byte, the
// order in which the renderer takes it.
TEST(ShaderCodeTest, ReversedChannelsReadRgbBlankInMemory) {
    ProtocolRig rig({}, false);
    rig.engine->protocolRecord().pixelformat = format(32, 24, 0, 1, 255, 255, 255, 0, 8, 16);
    rig.engine->updateProtocolPixelformat();
    // The memcpy takes the code's bytes in the order they are stored, so this checks the layout in
    // memory rather than the integer's value.
    const std::uint32_t shader = rig.engine->shader();
    char bytes[4];
    std::memcpy(bytes, &shader, sizeof bytes);
    EXPECT_EQ(std::string(bytes, sizeof bytes), "rgb ");
}

}  // namespace
}  // namespace teleskiff
