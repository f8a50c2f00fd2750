#include "SystemVersion.h"

#include <sys/utsname.h>

#include <gtest/gtest.h>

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

TEST(SystemVersionTest, AnswersForThisKernelEveryTime) {
    utsname system{};
    ASSERT_EQ(::uname(&system), 0);
    const std::int32_t expected = osversionForRelease(system.release).value_or(-1);

    EXPECT_EQ(osversion(), expected);
    EXPECT_EQ(osversion(), expected);
}

}  // namespace
}  // namespace teleskiff
