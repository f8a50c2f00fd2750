/*
 * Checks osversionForRelease against sample kernel releases and osversion against this machine's
 * uname. Only a leading 7, 8 or 9 maps to a number; "10.8.0", "6.1..." and "" give none.
 */
#include "SystemVersion.h"

#include <sys/utsname.h>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace teleskiff {
namespace {

struct ReleaseCase {
    const char* release;
    std::optional<std::int32_t> version;
};

class SystemVersionTest : public testing::TestWithParam<ReleaseCase> {};

TEST_P(SystemVersionTest, MapsTheFirstCharacterOfTheRelease) {
    EXPECT_EQ(osversionForRelease(GetParam().release), GetParam().version) << GetParam().release;
}

INSTANTIATE_TEST_SUITE_P(Cases, SystemVersionTest,
                         testing::Values(ReleaseCase{"7.9.0", 100300}, ReleaseCase{"8.11.1", 100400},
                                         ReleaseCase{"9.8.0", 100500}, ReleaseCase{"10.8.0", std::nullopt},
                                         ReleaseCase{"6.1.0-23-amd64", std::nullopt}, ReleaseCase{"", std::nullopt}));

// An unknown release is not kept: every call reads it again and says so on standard error.
TEST(SystemVersionTest, AnswersForThisKernelEveryTime) {
    utsname system{};
    ASSERT_EQ(::uname(&system), 0);
    // The same mapping as the parameterized cases; any other first character expects -1.
    const std::map<char, std::int32_t> versionByFirstCharacter{{'7', 100300}, {'8', 100400}, {'9', 100500}};
    const auto known = versionByFirstCharacter.find(system.release[0]);
    const std::int32_t expected = known == versionByFirstCharacter.end() ? -1 : known->second;

    // Both calls run while standard error is captured, so two complaints prove an unknown result
    // is read again rather than kept.
    testing::internal::CaptureStderr();
    EXPECT_EQ(osversion(), expected);
    EXPECT_EQ(osversion(), expected);
    const std::string complaints = testing::internal::GetCapturedStderr();

    EXPECT_EQ(complaints, expected == -1 ? "Unknown system version\nUnknown system version\n" : "");
}

}  // namespace
}  // namespace teleskiff
