/*
 * Checks the list of encoding numbers built from a host's "encodingtypes" setting. Each case gives
 * that setting, whether the server counts as QEMU and the numbers expected in order. The test runs
 * every name namesForSettings returns through numberForName, with std::nullopt standing for a name
 * that has no number. A second test checks that the tight quality and compress levels fill their
 * ranges of ten numbers.
 */
#include "EncodingList.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace teleskiff {
namespace {

using platform::plist::Array;
using platform::plist::Dictionary;
using Numbers = std::vector<std::optional<std::int32_t>>;

Dictionary entry(const char* name) {
    return {{"name", name}};
}

Dictionary entry(const char* name, platform::plist::Value use) {
    return {{"name", name}, {"use", std::move(use)}};
}

// An absent encodingTypes leaves the key out of the settings entirely, which the cases keep apart
// from an empty array.
struct EncodingCase {
    const char* name;
    std::optional<Array> encodingTypes;
    bool qemu;
    Numbers sent;
};

void PrintTo(const EncodingCase& scripted, std::ostream* out) {
    *out << scripted.name;
}

// The numbers every non-QEMU case ends with; the QEMU cases end with the same list minus -258, the
// number EveryPlainName gives "Pixelformat Change".
const Numbers tail{1, -223, -258, -224, 0};

// Appends rest to head, e.g. with({5, 2}) gives {5, 2, 1, -223, -258, -224, 0}.
Numbers with(Numbers head, const Numbers& rest = tail) {
    head.insert(head.end(), rest.begin(), rest.end());
    return head;
}

// A use of 0, as a number or as the string "0", drops an entry, while repeats stay. A tight
// bandwidth name adds 7 and, unless an earlier bandwidth name already did, one quality and one
// compress number (low -32, -247; medium -23, -247; high -23, -256); a disabled one adds nothing.
// Names with no number, such as "Zlib" or "tightquality 10", stay in the list as std::nullopt.
const std::vector<EncodingCase> encodingCases{
    {"NoEncodingTypes", std::nullopt, false, tail},
    {"NoEncodingTypesForQEMU", std::nullopt, true, {1, -223, -224, 0}},
    {"EmptyEncodingTypes", Array{}, false, tail},
    {"EveryPlainName",
     Array{entry("Raw"), entry("CopyRect"), entry("rre"), entry("hextile"), entry("zlib"), entry("zrle"),
           entry("Leopard3f3"), entry("Pointer Position"), entry("Rich Cursor"), entry("Resolution Change"),
           entry("Last Rectangle"), entry("Pixelformat Change")},
     false, with({0, 1, 2, 5, 6, 16, 1011, -232, -239, -223, -224, -258})},
    {"QEMULosesEveryPixelformatChange",
     Array{entry("Pixelformat Change"), entry("zrle")},
     true,
     {16, 1, -223, -224, 0}},
    {"UseZeroLeftOut", Array{entry("zrle", 0), entry("hextile", 1), entry("zlib", "0"), entry("rre")}, false,
     with({5, 2})},
    {"RepeatsSent", Array{entry("zrle"), entry("zrle")}, false, with({16, 16})},
    {"LowThenHighBandwidth", Array{entry("tight low bandwidth"), entry("tight high bandwidth")}, false,
     with({7, -32, -247, 7})},
    // One quality level per set, so that servers keeping the first level and servers keeping the
    // last agree: the best picture for high and medium bandwidth.
    {"HighBandwidth", Array{entry("tight high bandwidth")}, false, with({7, -23, -256})},
    {"QualityLevelLeavesTheSetToTheNextEntry", Array{entry("tightquality 4"), entry("tight medium bandwidth")}, false,
     with({-28, 7, -23, -247})},
    {"DisabledBandwidthAddsNoSet", Array{entry("tight high bandwidth", 0), entry("tight low bandwidth")}, false,
     with({7, -32, -247})},
    {"UnknownNamesKeptForTheSenderToRefuse", Array{entry("tightquality 10"), entry("Zlib")}, false,
     with({std::nullopt, std::nullopt})},
    {"EntryWithoutNameKept", Array{Dictionary{{"use", 1}}}, false, with({std::nullopt})},
};

class EncodingListTest : public testing::TestWithParam<EncodingCase> {};

TEST_P(EncodingListTest, NumbersInOrder) {
    const EncodingCase& scripted = GetParam();
    Dictionary settings;
    // Only a present encodingTypes sets the key.
    if (scripted.encodingTypes) settings.emplace("encodingtypes", *scripted.encodingTypes);
    Numbers sent;
    // Every name is mapped one by one, so an unknown name shows up as std::nullopt instead of
    // vanishing from the list.
    for (const std::string& name : EncodingList::namesForSettings(settings, scripted.qemu))
        sent.push_back(EncodingList::numberForName(name));
    EXPECT_EQ(sent, scripted.sent);
}

// Each case's name becomes its test name, so it must be a valid test identifier.
INSTANTIATE_TEST_SUITE_P(Settings, EncodingListTest, testing::ValuesIn(encodingCases),
                         [](const testing::TestParamInfo<EncodingCase>& info) { return std::string(info.param.name); });

// Level n maps to -32 + n for quality and -256 + n for compress, so quality 4 is -28, as in
// QualityLevelLeavesTheSetToTheNextEntry; a missing or non-digit level gives no number.
TEST(EncodingNumberTest, TightLevelsSpanTheirTenNumbers) {
    for (int level = 0; level <= 9; ++level) {
        EXPECT_EQ(EncodingList::numberForName("tightquality " + std::to_string(level)), -32 + level);
        EXPECT_EQ(EncodingList::numberForName("tightcompress " + std::to_string(level)), -256 + level);
    }
    EXPECT_EQ(EncodingList::numberForName("tightcompress "), std::nullopt);
    EXPECT_EQ(EncodingList::numberForName("tightquality x"), std::nullopt);
}

}  // namespace
}  // namespace teleskiff
