/*
 * Checks teleskiff::DHWrapper, which takes a generator, a modulus and the server's challenge and,
 * in its constructor alone, produces the client's interkey and the encryption key. The server side
 * is computed with OpenSSL or with DH itself and must derive the same key from the client's
 * interkey. Refusals from DH must reach the caller unchanged, each construction must draw its own
 * private exponent, parallel exchanges must not disturb one another, and destruction must zero
 * both stored values.
 */
#include "DHWrapper.h"

#include "BigNumberOracle.h"
#include "DH.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <random>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

using teleskiff::DH;
using teleskiff::DHWrapper;

constexpr std::uint64_t maxNum = std::uint64_t{1} << 31;
constexpr std::uint64_t largestPrimeBelowMaxNum = 2147483647;

// The server's side computed with OpenSSL: a private value, the challenge it sends, and the
// key it derives from the client's answer.
struct OracleServer {
    std::uint64_t generator;
    std::uint64_t modulus;
    std::uint64_t privateValue;

    // challenge is generator^privateValue mod modulus and keyFor is clientValue^privateValue mod
    // modulus, the textbook server computation.
    std::uint64_t challenge() const { return ciphertest::opensslPowerMod(generator, privateValue, modulus); }
    std::uint64_t keyFor(std::uint64_t clientValue) const {
        return ciphertest::opensslPowerMod(clientValue, privateValue, modulus);
    }
};

TEST(DHWrapper, ClientAndServerDeriveTheSameKeyForRandomExponents) {
    std::mt19937_64 generator(1082);
    for (int trial = 0; trial < 300; ++trial) {
        // Every third trial uses the largest prime below maxNum; the others use moduli from 2 to
        // maxNum. The generator lies between 1 and the modulus, and the private value is below
        // maxNum.
        const std::uint64_t modulus = trial % 3 == 0 ? largestPrimeBelowMaxNum : 2 + generator() % (maxNum - 1);
        const OracleServer server{1 + generator() % modulus, modulus, generator() % maxNum};

        const DHWrapper client(server.generator, server.modulus, server.challenge());

        ASSERT_LT(client.interkey(), server.modulus);
        ASSERT_EQ(client.encryptionkey(), server.keyFor(client.interkey()))
            << "generator " << server.generator << " modulus " << server.modulus;
    }
}

TEST(DHWrapper, EveryExchangeDrawsAFreshPrivateExponent) {
    // The inputs are identical, so differing interkeys can only come from private exponents drawn
    // per construction.
    const DHWrapper first(7, largestPrimeBelowMaxNum, 12345);
    const DHWrapper second(7, largestPrimeBelowMaxNum, 12345);

    EXPECT_NE(first.interkey(), second.interkey());
}

TEST(DHWrapper, ModulusOfOneGivesZeroForBothValues) {
    for (std::uint64_t generator : {0u, 1u}) {
        // Modulo 1 every power is 0. Generators 0 and 1 are the only ones not above the modulus.
        const DHWrapper client(generator, 1, 99);
        EXPECT_EQ(client.interkey(), 0u);
        EXPECT_EQ(client.encryptionkey(), 0u);
    }
}

TEST(DHWrapper, RefusalsReachTheCallerAsExcept) {
    const struct {
        std::uint64_t generator;
        std::uint64_t modulus;
        std::uint64_t challenge;
        const char* refusal;
    } cases[] = {
        {2, maxNum + 1, 5, "Input exceeds maxNum"},
        {9, 7, 5, "Generator is larger than modulus"},
        {0, 0, 0, "Modulus is zero"},
        {7, largestPrimeBelowMaxNum, maxNum, "interKey larger than maxNum"},
    };
    for (const auto& testCase : cases) {
        std::string refusal = "none";
        try {
            DHWrapper client(testCase.generator, testCase.modulus, testCase.challenge);
        } catch (const DH::Except& except) {
            refusal = except.message();
        }
        EXPECT_EQ(refusal, testCase.refusal) << testCase.generator << ", " << testCase.modulus << ", "
                                             << testCase.challenge;
    }
}

// Each thread builds its own DH and DHWrapper and counts only into its own slot of agreements, so
// no two threads write the same int; the counts are read only after every thread has joined.
TEST(DHWrapper, ConcurrentExchangesEachAgreeWithTheirServer) {
    constexpr int threadCount = 4;
    constexpr int exchangesPerThread = 100;
    std::vector<int> agreements(threadCount, 0);
    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([&agreements, thread] {
            for (int exchange = 0; exchange < exchangesPerThread; ++exchange) {
                DH server(5, largestPrimeBelowMaxNum);
                const DHWrapper client(5, largestPrimeBelowMaxNum, server.makeInterKey());
                if (server.makeSharedKey(client.interkey()) == client.encryptionkey()) ++agreements[thread];
            }
        });
    }
    for (auto& thread : threads) thread.join();

    for (int thread = 0; thread < threadCount; ++thread) EXPECT_EQ(agreements[thread], exchangesPerThread);
}

TEST(DHWrapper, DestructionZeroesBothValues) {
    // Ensures the wrapper is just its two 64-bit values, so the raw words read below are interkey
    // and encryptionkey.
    static_assert(std::is_standard_layout_v<DHWrapper> && sizeof(DHWrapper) == 2 * sizeof(std::uint64_t));
    alignas(DHWrapper) std::byte storage[sizeof(DHWrapper)];
    auto* client = new (storage) DHWrapper(7, largestPrimeBelowMaxNum, 12345);
    // Both values are nonzero first, so zeros after destruction come from the destructor.
    ASSERT_NE(client->interkey(), 0u);
    ASSERT_NE(client->encryptionkey(), 0u);

    client->~DHWrapper();

    std::uint64_t words[2];
    std::memcpy(words, storage, sizeof words);
    EXPECT_EQ(words[0], 0u);
    EXPECT_EQ(words[1], 0u);
}

}  // namespace
