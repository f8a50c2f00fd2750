/*
 * Exercises teleskiff::DH, a Diffie-Hellman exchange whose inputs are bounded by maxNum (2^31):
 * which generator and modulus pairs it accepts and in what order it refuses the others, that two
 * parties with the same group agree on a key, and that its arithmetic helpers are right. powerMod
 * is checked against repeated multiplication and against OpenSSL, the Fermat test and the prime
 * search against known primes and a trial-division check, and the byte and bit helpers against
 * fixed values. The last test reads the raw bytes of a destroyed exchange to see which of its
 * values were zeroed.
 */
#include "DH.h"

#include "BigNumberOracle.h"

#include <gtest/gtest.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <random>
#include <string>
#include <type_traits>
#include <utility>

namespace {

using teleskiff::DH;

// Must equal what DH reports as maxNum; AcceptedValuesAreKeptAndMaxNumIsTwoToThe31 checks this,
// and every boundary case below is written against it.
constexpr std::uint64_t maxNum = std::uint64_t{1} << 31;
constexpr std::uint64_t largestPrimeBelowMaxNum = 2147483647;  // 2^31 - 1
constexpr std::uint64_t largest64BitPrime = 18446744073709551557u;  // 2^64 - 59

// Trial division: slow but independent of the code under test.
bool isPrime(std::uint64_t number) {
    // Only ever called here on values below maxNum, so divisor squared stays well inside 64 bits
    // and the loop runs at most about 46341 times.
    if (number < 2) return false;
    for (std::uint64_t divisor = 2; divisor * divisor <= number; ++divisor) {
        if (number % divisor == 0) return false;
    }
    return true;
}

// The message of the DH::Except that call raises, or "none".
template <typename Call>
std::string refusalOf(Call call) {
    // Only DH::Except is caught; any other exception escapes and fails the test on its own.
    try {
        call();
    } catch (const DH::Except& refusal) {
        // A null message is mapped to a fixed text so that the comparison never builds a
        // std::string from a null pointer.
        return refusal.message() ? refusal.message() : "(no message)";
    }
    return "none";
}

struct ConstructionCase {
    std::uint64_t generator;
    std::uint64_t modulus;
    const char* refusal;
};

TEST(DH, ConstructionAcceptsValuesUpToMaxNumAndRefusesTheRestInOrder) {
    // The order of the checks can be read off the cases. {maxNum + 1, 5} reports the range rather
    // than the ordering, and {1, 0} reports the ordering rather than the zero modulus, so the
    // range check runs first, then generator above modulus, then zero. maxNum itself and a
    // generator equal to its modulus are both accepted.
    const ConstructionCase cases[] = {
        {maxNum, maxNum, "none"},
        {2, maxNum, "none"},
        {7, 7, "none"},
        {0, 1, "none"},
        {1, 1, "none"},
        {2, maxNum + 1, "Input exceeds maxNum"},
        {maxNum + 1, maxNum + 1, "Input exceeds maxNum"},
        {maxNum + 1, 5, "Input exceeds maxNum"},
        {std::numeric_limits<std::uint64_t>::max(), 0, "Input exceeds maxNum"},
        {8, 7, "Generator is larger than modulus"},
        {1, 0, "Generator is larger than modulus"},
        {0, 0, "Modulus is zero"},
    };
    for (const auto& testCase : cases) {
        // The exchange is built inside the lambda so that a refusal thrown by the constructor
        // reaches refusalOf.
        EXPECT_EQ(refusalOf([&] { DH exchange(testCase.generator, testCase.modulus); }), testCase.refusal)
            << "generator " << testCase.generator << " modulus " << testCase.modulus;
    }
}

TEST(DH, AcceptedValuesAreKeptAndMaxNumIsTwoToThe31) {
    DH exchange(5, 1000003);

    EXPECT_EQ(exchange.generator(), 5u);
    EXPECT_EQ(exchange.modulus(), 1000003u);
    EXPECT_EQ(exchange.maxNum(), maxNum);
}

TEST(DH, ServerValueMustBeBelowMaxNum) {
    const struct {
        std::uint64_t serverValue;
        const char* refusal;
    } cases[] = {
        {maxNum - 1, "none"},
        {maxNum, "interKey larger than maxNum"},
        {std::numeric_limits<std::uint64_t>::max(), "interKey larger than maxNum"},
    };
    for (const auto& testCase : cases) {
        // A fresh exchange per case, with makeInterKey before makeSharedKey. maxNum - 1 passes and
        // maxNum is refused, so this bound is strict while the constructor's is inclusive.
        DH exchange(7, largestPrimeBelowMaxNum);
        exchange.makeInterKey();
        EXPECT_EQ(refusalOf([&] { exchange.makeSharedKey(testCase.serverValue); }), testCase.refusal)
            << testCase.serverValue;
    }
}

// Without a modulus nothing may be reduced: refused before the arithmetic divides by zero.
TEST(DH, ZeroModulusIsRefusedWhereverItCouldReachTheArithmetic) {
    // A default-built exchange has a zero modulus, so both steps and powerMod with modulus 0 must
    // refuse before any reduction.
    DH unset;

    EXPECT_EQ(refusalOf([&] { unset.makeInterKey(); }), "Modulus is zero");
    EXPECT_EQ(refusalOf([&] { unset.makeSharedKey(5); }), "Modulus is zero");
    EXPECT_EQ(refusalOf([] { DH::powerMod(3, 5, 0); }), "Modulus is zero");
}

TEST(DH, TwoPartiesWithOneGeneratorAndModulusAgreeOnTheSharedKey) {
    // Includes the non-prime modulus maxNum and a generator equal to its modulus. Agreement still
    // holds because (g^a)^b and (g^b)^a are equal modulo any modulus.
    const std::pair<std::uint64_t, std::uint64_t> groups[] = {
        {7, largestPrimeBelowMaxNum}, {2, largestPrimeBelowMaxNum}, {5, 1000003}, {3, maxNum}, {maxNum, maxNum}};
    for (const auto& [generator, modulus] : groups) {
        for (int trial = 0; trial < 20; ++trial) {
            DH client(generator, modulus);
            DH server(generator, modulus);
            const std::uint64_t clientValue = client.makeInterKey();
            const std::uint64_t serverValue = server.makeInterKey();

            ASSERT_EQ(client.makeSharedKey(serverValue), server.makeSharedKey(clientValue))
                << "generator " << generator << " modulus " << modulus;
            EXPECT_LT(client.sharedKey(), modulus);
        }
    }
}

TEST(DH, PowerModMatchesRepeatedMultiplicationForSmallValues) {
    for (std::uint64_t modulus = 1; modulus <= 12; ++modulus) {
        for (std::uint64_t base = 0; base <= 15; ++base) {
            // Starts at 1 % modulus so that x^0 is 0 when the modulus is 1. For example, base 3
            // modulo 5 runs 1, 3, 4, 2, 1. expected * base stays below 12 * 15, so the reference
            // itself cannot overflow.
            std::uint64_t expected = 1 % modulus;
            for (std::uint64_t exponent = 0; exponent <= 15; ++exponent) {
                ASSERT_EQ(DH::powerMod(base, exponent, modulus), expected)
                    << base << "^" << exponent << " mod " << modulus;
                expected = expected * base % modulus;
            }
        }
    }
}

TEST(DH, PowerModMatchesOpenSSLForRandomValuesUpToSixtyFourBits) {
    // A fixed seed makes any failure reproducible.
    std::mt19937_64 generator(116);
    for (int trial = 0; trial < 2000; ++trial) {
        // Half the moduli within the exchange's range, half anywhere in 64 bits.
        const std::uint64_t modulus = trial % 2 == 0 ? 1 + generator() % maxNum : 1 + generator() % ~std::uint64_t{0};
        const std::uint64_t base = trial % 2 == 0 ? generator() % maxNum : generator();
        const std::uint64_t exponent = generator();

        ASSERT_EQ(DH::powerMod(base, exponent, modulus), ciphertest::opensslPowerMod(base, exponent, modulus))
            << base << "^" << exponent << " mod " << modulus;
    }
}

TEST(DH, FermatTestTellsPrimesFromComposites) {
    const struct {
        std::uint64_t number;
        bool prime;
    } cases[] = {
        {0, false},     {1, false},          {2, true},          {3, true},
        {4, false},     {9, false},          {97, true},         {1000003, true},
        {1000001, false},  // 101 * 9901
        {largestPrimeBelowMaxNum, true},
        {maxNum + 1, false},  // 3 * 715827883
        {largest64BitPrime, true},
        {std::numeric_limits<std::uint64_t>::max(), false},
    };
    for (const auto& testCase : cases) {
        // Uses 25 rounds. The cases cover 0 and 1 and both ends of the 64-bit range.
        EXPECT_EQ(DH::isProbablePrime(testCase.number, 25), testCase.prime) << testCase.number;
    }
}

TEST(DH, FermatTestWithNoRoundsPassesAnything) {
    // With zero rounds the composite 1000001 is reported prime, so the round count is what gives
    // the answer any meaning.
    EXPECT_TRUE(DH::isProbablePrime(1000001, 0));
}

TEST(DH, PrimeSearchFindsTheNextPrimeBelowMaxNumAndPassesOverOneAndThree) {
    const struct {
        std::uint64_t start;
        std::uint64_t prime;
    } cases[] = {
        {0, 5},
        {2, 5},
        {4, 5},
        {24, 29},
        {1000000, 1000003},
        {2147483640, largestPrimeBelowMaxNum},
        {largestPrimeBelowMaxNum, largestPrimeBelowMaxNum},
        {maxNum, 0},
        {std::numeric_limits<std::uint64_t>::max(), 0},
    };
    // findPrimeFrom is callable on a const exchange.
    const DH exchange;
    for (const auto& testCase : cases) {
        EXPECT_EQ(exchange.findPrimeFrom(testCase.start), testCase.prime) << "from " << testCase.start;
    }
}

TEST(DH, RandomPrimesAndKeyPairsArePrimesBelowMaxNum) {
    DH exchange;
    for (int trial = 0; trial < 10; ++trial) {
        const std::uint64_t prime = exchange.findRandomPrime();
        EXPECT_LT(prime, maxNum);
        // Checked by independent trial division, not by the Fermat test under scrutiny.
        EXPECT_TRUE(isPrime(prime)) << prime;

        // makeKeyPair is expected to leave a prime generator no larger than a prime modulus below
        // maxNum.
        exchange.makeKeyPair();
        EXPECT_LE(exchange.generator(), exchange.modulus());
        EXPECT_LT(exchange.modulus(), maxNum);
        EXPECT_TRUE(isPrime(exchange.generator())) << exchange.generator();
        EXPECT_TRUE(isPrime(exchange.modulus())) << exchange.modulus();
    }
}

TEST(DH, RandomBelowStaysBelowItsLimitAndReachesItsTopValue) {
    // Limits 0 and 1 both give 0. In 200 draws below 3 the top value 2 must appear; for uniform
    // draws the chance of missing it is (2/3)^200.
    EXPECT_EQ(DH::randomBelow(0), 0u);
    EXPECT_EQ(DH::randomBelow(1), 0u);
    bool sawTop = false;
    for (int draw = 0; draw < 200; ++draw) {
        const std::uint64_t value = DH::randomBelow(3);
        ASSERT_LT(value, 3u);
        sawTop = sawTop || value == 2;
    }
    EXPECT_TRUE(sawTop);
}

TEST(DH, BigEndianStoreAndLoadPutTheMostSignificantByteFirst) {
    std::array<std::uint8_t, 8> bytes{};
    DH::storeBigEndian(0x0102030405060708u, bytes);

    EXPECT_EQ(bytes, (std::array<std::uint8_t, 8>{1, 2, 3, 4, 5, 6, 7, 8}));
    // Loading is the inverse of storing: the first byte becomes the top byte of the value.
    EXPECT_EQ(DH::loadBigEndian(std::array<std::uint8_t, 8>{0xff, 0, 0, 0, 0, 0, 0, 0x01}), 0xff00000000000001u);
}

TEST(DH, HalvingCountCountsHalvingsTowardZeroUntilBelowTwo) {
    const struct {
        std::int64_t number;
        int halvings;
    } cases[] = {
        {std::numeric_limits<std::int64_t>::min(), 0},
        {-5, 0},
        {0, 0},
        {1, 0},
        {2, 1},
        {3, 1},
        {4, 2},
        {1023, 9},
        {1024, 10},
        {std::numeric_limits<std::int64_t>::max(), 62},
    };
    for (const auto& testCase : cases) EXPECT_EQ(DH::halvingCount(testCase.number), testCase.halvings) << testCase.number;
}

TEST(DH, ExceptCopiesOwnTheirMessage) {
    auto original = std::make_unique<DH::Except>("Input exceeds maxNum");
    const DH::Except copy = *original;
    // The original is destroyed before the copy is read, so the copy cannot be borrowing the
    // original's message.
    original.reset();

    EXPECT_STREQ(copy.message(), "Input exceeds maxNum");
    // A default-constructed Except has a null message.
    EXPECT_EQ(DH::Except().message(), nullptr);
}

// The six values are stored in order, so the bytes of a destroyed exchange show what it left.
TEST(DH, DestructionZeroesEveryValueButMaxNum) {
    // Guarantees that the object is exactly six 64-bit words with no hidden members, so the words
    // read below map onto its values.
    static_assert(std::is_standard_layout_v<DH> && sizeof(DH) == 6 * sizeof(std::uint64_t));
    alignas(DH) std::byte storage[sizeof(DH)];
    // Placement new into local storage keeps the bytes readable after the destructor has run.
    auto* exchange = new (storage) DH(7, largestPrimeBelowMaxNum);
    exchange->makeInterKey();
    exchange->makeSharedKey(12345);
    // Both keys are nonzero beforehand, so zeros afterwards show that the destructor cleared them.
    ASSERT_NE(exchange->interKey(), 0u);
    ASSERT_NE(exchange->sharedKey(), 0u);

    exchange->~DH();

    std::uint64_t words[6];
    std::memcpy(words, storage, sizeof words);
    for (int word = 0; word < 5; ++word) EXPECT_EQ(words[word], 0u) << "value " << word;
    EXPECT_EQ(words[5], maxNum);
}

}  // namespace
