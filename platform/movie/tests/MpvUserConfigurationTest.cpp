/*
 * Writes mpv.conf text into a scratch folder, reads it back, and checks that only top-level hwdec
 * and gpu-hwdec-interop values are picked up, and whether they count as asking for hardware
 * decoding.
 */
#include "MpvUserConfiguration.h"

#include "ScratchFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <ostream>
#include <string>

using platform::movie::MpvUserConfiguration;

namespace {

struct ConfigurationCase {
    const char* name;
    const char* text;  // nullptr: no file
    // Expected parsed values; nullopt means the option is treated as absent.
    std::optional<std::string> hwdec;
    std::optional<std::string> hwdecInterop;
    bool asks;
};

// Lets googletest print a failing case by its name instead of its raw bytes.
void PrintTo(const ConfigurationCase& c, std::ostream* out)
{
    *out << c.name;
}

class MpvUserConfigurationRead : public ::testing::TestWithParam<ConfigurationCase> {};

TEST_P(MpvUserConfigurationRead, PassesOnOnlyWhatTheUserAskedOfHardwareDecoding)
{
    const ConfigurationCase& c = GetParam();
    platform::testpeers::ScratchFolder folder;
    const auto path = folder.path() / "mpv.conf";
    // With no text the file is never created, which is what the NoFile case needs.
    if (c.text != nullptr)
        std::ofstream(path) << c.text;

    const MpvUserConfiguration asked = MpvUserConfiguration::read(path);

    EXPECT_EQ(asked.hwdec, c.hwdec);
    EXPECT_EQ(asked.hwdecInterop, c.hwdecInterop);
    EXPECT_EQ(asked.asksForHardwareDecoding(), c.asks);
}

// Options after a profile header, commented lines and values carrying extra commands are all
// dropped, and hwdec=no is kept yet asks for nothing. The last argument names each instance after
// its case.
INSTANTIATE_TEST_SUITE_P(
    Files, MpvUserConfigurationRead,
    ::testing::Values(
        ConfigurationCase{"NoFile", nullptr, std::nullopt, std::nullopt, false},
        ConfigurationCase{"OtherOptionsOnly", "volume=50\nfullscreen=yes\n", std::nullopt, std::nullopt, false},
        ConfigurationCase{"Decoder", "hwdec=vaapi\n", "vaapi", std::nullopt, true},
        ConfigurationCase{"BothAsOnTheCommandLine", "--hwdec=auto-safe\n  gpu-hwdec-interop = vaapi-egl \n", "auto-safe",
                          "vaapi-egl", true},
        ConfigurationCase{"Quoted", "hwdec=\"nvdec\"\n", "nvdec", std::nullopt, true},
        ConfigurationCase{"ExplicitlyNone", "hwdec=no\n", "no", std::nullopt, false},
        ConfigurationCase{"CommentedOrInAProfile", "# hwdec=vaapi\n[fast]\nhwdec=vaapi\n", std::nullopt, std::nullopt,
                          false},
        ConfigurationCase{"NotAPlainValue", "hwdec=vaapi;loadfile /etc/passwd\n", std::nullopt, std::nullopt, false}),
    [](const ::testing::TestParamInfo<ConfigurationCase>& info) { return std::string(info.param.name); });

}  // namespace
