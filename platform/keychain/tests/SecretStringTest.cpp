/*
 * Checks that wipeString and SecretString leave zeros where a secret's bytes were, for a secret
 * short enough to live inside the string object and one long enough for the heap; each test keeps
 * a raw pointer to the old buffer and reads it afterwards.
 */
#include "SecretString.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>

namespace platform {
namespace {

// Short secrets live in the string object itself, long ones on the heap: both must be wiped.
const std::string shortSecret = "pw-1";
const std::string longSecret = "a pass phrase far too long for the small-string buffer";

bool allZero(const char* bytes, std::size_t count) {
    for (std::size_t index = 0; index < count; ++index) {
        if (bytes[index] != '\0') return false;
    }
    return true;
}

class SecretWiping : public ::testing::TestWithParam<std::string> {};

TEST_P(SecretWiping, WipeStringZeroesTheBufferItKeeps) {
    std::string text = GetParam();
    const char* buffer = text.data();

    wipeString(text);

    EXPECT_TRUE(text.empty());
    // Equal data pointers prove the wipe did not reallocate, so the read below is of the string's
    // own memory.
    ASSERT_EQ(text.data(), buffer);
    EXPECT_TRUE(allZero(buffer, GetParam().size()));
}

TEST_P(SecretWiping, MovingASecretLeavesNoCopyBehind) {
    SecretString source{std::string_view(GetParam())};
    const char* sourceBuffer = source.view().data();

    SecretString target(std::move(source));

    EXPECT_EQ(target.view(), GetParam());
    EXPECT_TRUE(source.empty());
    // When the target took over the buffer itself there is nothing left behind to inspect; only a
    // buffer the bytes were copied from must be all zeros.
    if (target.view().data() != sourceBuffer) {
        EXPECT_TRUE(allZero(sourceBuffer, GetParam().size()));
    }
}

TEST_P(SecretWiping, TakingOverAStringWipesWhatStaysInIt) {
    std::string text = GetParam();
    const char* buffer = text.data();

    const SecretString secret(std::move(text));

    EXPECT_EQ(secret.view(), GetParam());
    if (secret.view().data() != buffer) {
        EXPECT_TRUE(allZero(buffer, GetParam().size()));
    }
}

INSTANTIATE_TEST_SUITE_P(ShortAndLong, SecretWiping, ::testing::Values(shortSecret, longSecret));

}  // namespace
}  // namespace platform
