// Which features a context's strings give the renderer, and the log lines that say why not.

#include "ContextFeatures.h"
#include "LogCapture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

// With every extension the tests use, all three features turn on, and a Rage 128 gets no
// workaround.
const std::string everything =
    "GL_ARB_multitexture GL_ARB_texture_rectangle GL_EXT_framebuffer_object GL_EXT_texture_rectangle "
    "GL_APPLE_pixel_buffer GL_ARB_shader_objects";

// One renderer and extension string, and the ragebug value check must give for them. The name
// labels the generated test.
struct RageCase {
    const char* name;
    const char* renderer;
    std::string extensions;
    std::uint16_t ragebug;
};

// Makes gtest print only the case's name, not the struct's bytes, in test names and failure
// messages.
void PrintTo(const RageCase& value, std::ostream* stream) {
    *stream << value.name;
}

class RageWorkaroundTest : public testing::TestWithParam<RageCase> {};

TEST_P(RageWorkaroundTest, OnlyARage128WithoutRectangleTexturesGetsTheWorkaround) {
    const platform::LogCapture log;
    const ContextFeatures features =
        ContextFeatures::check(nullptr, GetParam().renderer, GetParam().extensions.c_str());
    EXPECT_EQ(features.ragebug, GetParam().ragebug);
    // Ties the log line to the flag: it appears exactly when ragebug is 1.
    EXPECT_EQ(log.containsText("Inserting Rage128 workaround:"), GetParam().ragebug == 1);
}

// The renderer match ignores case ("ATI RAGE 128 PRO", "ati rage 128"). "ATi Rage Pro" lacks the
// 128 and gets 0. "GL_ARB_texture_rectangle_extra" does not count as the rectangle extension, so
// extension names match whole. An empty string still gives the workaround, unlike a null one.
INSTANTIATE_TEST_SUITE_P(
    Renderers, RageWorkaroundTest,
    testing::Values(RageCase{"Rage128WithoutRectangles", "ATi Rage 128 Pro OpenGL Engine", "GL_ARB_multitexture", 1},
                    RageCase{"CapitalsWithoutRectangles", "ATI RAGE 128 PRO", "GL_ARB_multitexture", 1},
                    RageCase{"LowerCaseWithoutRectangles", "ati rage 128", "", 1},
                    RageCase{"Rage128WithRectangles", "ATi Rage 128 Pro", everything, 0},
                    RageCase{"OtherChipWithoutRectangles", "ATi Rage Pro", "GL_ARB_multitexture", 0},
                    RageCase{"RectangleNameInsideAnother", "ATi Rage 128", "GL_ARB_texture_rectangle_extra", 1},
                    RageCase{"Mesa", "llvmpipe (LLVM 15.0.6, 256 bits)", everything, 0}),
    [](const testing::TestParamInfo<RageCase>& info) { return info.param.name; });

TEST(ContextFeatures, EveryExtensionPresentTurnsEveryFeatureOnWithoutComplaint) {
    const platform::LogCapture log;
    const ContextFeatures features = ContextFeatures::check(nullptr, "some chip", everything.c_str());
    EXPECT_TRUE(features.supportssmartzoom);
    EXPECT_TRUE(features.supportsquartcomposer);
    EXPECT_TRUE(features.supportsshader);
    // Printing the lines shows any unexpected complaint on failure.
    EXPECT_TRUE(log.lines().empty()) << testing::PrintToString(log.lines());
}

TEST(ContextFeatures, MissingExtensionsAreLoggedWithTheExtensionString) {
    const platform::LogCapture log;
    const std::string extensions = "GL_ARB_texture_rectangle GL_EXT_texture_rectangle";
    const ContextFeatures features = ContextFeatures::check(nullptr, "some chip", extensions.c_str());
    EXPECT_FALSE(features.supportssmartzoom);
    EXPECT_FALSE(features.supportsquartcomposer);
    EXPECT_FALSE(features.supportsshader);
    // The smart-zoom and shader messages end with the whole extension string right after the
    // colon, while the quartz message carries none.
    EXPECT_TRUE(log.containsText("Machine does not support smart zoom:" + extensions));
    EXPECT_TRUE(log.containsText("Graphics card does not support quartz compositions"));
    EXPECT_TRUE(log.containsText("Graphics card does not support shaders:" + extensions));
}

TEST(ContextFeatures, NoExtensionStringTurnsEverythingOff) {
    const platform::LogCapture log;
    // A null extension string turns everything off, and even a Rage 128 renderer gets no
    // workaround.
    const ContextFeatures features = ContextFeatures::check(nullptr, "ATi Rage 128", nullptr);
    EXPECT_FALSE(features.supportssmartzoom);
    EXPECT_FALSE(features.supportsquartcomposer);
    EXPECT_FALSE(features.supportsshader);
    EXPECT_EQ(features.ragebug, 0);
    EXPECT_TRUE(log.containsText("Did not get any GL extensions - disabling all special features"));
    // Only the one line is logged, with none of the per-feature complaints.
    EXPECT_EQ(log.lines().size(), 1u);
}

}  // namespace
}  // namespace teleskiff
