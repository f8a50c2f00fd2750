/*
 * Checks DESCipher against standard DES known answers and against OpenSSL's DES. The cipher's key
 * is taken to be the standard key with every byte's bits reversed. Each case builds its key and
 * blocks, runs the cipher through run or a hand-set DESCipher, and compares the results. The cases
 * also cover the parity bit, unusual direction values, weak keys, in-place blocks, chained
 * encryption, saving and loading schedules, and ciphers used side by side or on several threads.
 */
#include "DESCipher.h"

#include "CipherTestBytes.h"

// OpenSSL's own DES is the independent oracle; its single-DES calls are deprecated, not gone.
#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/des.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <random>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

using ciphertest::Bytes;
using ciphertest::fromHex;
using ciphertest::toHex;
using teleskiff::DESCipher;
using Block = std::array<std::uint8_t, 8>;

// Copies the first 8 bytes, so the source must hold at least 8.
Block toBlock(const Bytes& bytes) {
    Block block{};
    std::copy_n(bytes.begin(), 8, block.begin());
    return block;
}

Block randomBlock(std::mt19937& generator) {
    return toBlock(ciphertest::randomBytes(generator, 8));
}

// Standard DES sees our key with every byte's bits reversed.
Block standardKeyFor(const Block& key) {
    return toBlock(ciphertest::reversedBitsOfEachByte(key));
}

Block cipherKeyFor(const Block& standardKey) {
    return toBlock(ciphertest::reversedBitsOfEachByte(standardKey));
}

// Uses a fresh cipher for each call, so no schedule from an earlier call can affect the result.
Block run(const Block& key, int direction, const Block& input) {
    DESCipher cipher;
    cipher.desSetKey(key, direction);
    Block output{};
    cipher.desEncryptBlock(input, output);
    return output;
}

Block opensslEncrypt(const Block& standardKey, const Block& plaintext) {
    DES_cblock key;
    std::memcpy(key, standardKey.data(), sizeof key);
    DES_key_schedule schedule;
    // The unchecked setter takes any key whatever its parity bits or weakness, which the random
    // keys and weak-key cases need.
    DES_set_key_unchecked(&key, &schedule);
    DES_cblock input;
    DES_cblock output;
    std::memcpy(input, plaintext.data(), sizeof input);
    DES_ecb_encrypt(&input, &output, &schedule, DES_ENCRYPT);
    Block result{};
    std::memcpy(result.data(), output, result.size());
    return result;
}

Bytes opensslEncryptCBC(const Block& standardKey, const Block& vector, const Bytes& plaintext) {
    DES_cblock key;
    std::memcpy(key, standardKey.data(), sizeof key);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&key, &schedule);
    DES_cblock iv;
    std::memcpy(iv, vector.data(), sizeof iv);
    Bytes ciphertext(plaintext.size());
    // The lengths passed are multiples of 8, so the whole input is encrypted without padding; iv
    // is a local copy of the vector.
    DES_ncbc_encrypt(plaintext.data(), ciphertext.data(), static_cast<long>(plaintext.size()), &schedule, &iv,
                     DES_ENCRYPT);
    return ciphertext;
}

struct KnownAnswer {
    const char* standardKey;
    const char* plaintext;
    const char* ciphertext;
};

// Standard DES vectors: the FIPS 46 worked example, the NBS validation tables' variable-plaintext,
// variable-key and S-box cases, and the check value of our test-peer notes (standard key
// 0102030405060708), plus the standard key that a VNC password of bytes 01 to 08 becomes. Each
// checked once with `openssl enc -des-ecb -provider legacy -provider default -nopad -K <key>`.
const KnownAnswer standardVectors[] = {
    {"133457799bbcdff1", "0123456789abcdef", "85e813540f0ab405"},
    {"0e329232ea6d0d73", "8787878787878787", "0000000000000000"},
    {"0101010101010101", "8000000000000000", "95f8a5e5dd31d900"},
    {"8001010101010101", "0000000000000000", "95a8d72813daa94d"},
    {"7ca110454a1a6e57", "01a1d6d039776742", "690f5b0d9a26939b"},
    {"0131d9619dc1376e", "5cd54ca83def57da", "7a389d10354bd271"},
    {"0102030405060708", "0123456789abcdef", "19c7588f0c2b7383"},
    {"8040c020a060e010", "0123456789abcdef", "8bd643b47acc1c02"},
};

// Each vector's standard key is bit-reversed into the cipher's form, and the block is then checked
// in both directions.
TEST(DESCipher, StandardVectorsHoldWithEveryKeyByteBitReversed) {
    for (const auto& vector : standardVectors) {
        SCOPED_TRACE(vector.standardKey);
        const Block key = cipherKeyFor(toBlock(fromHex(vector.standardKey)));
        const Block plaintext = toBlock(fromHex(vector.plaintext));
        const Block ciphertext = toBlock(fromHex(vector.ciphertext));

        EXPECT_EQ(toHex(run(key, DESCipher::Encrypt, plaintext)), vector.ciphertext);
        EXPECT_EQ(toHex(run(key, DESCipher::Decrypt, ciphertext)), vector.plaintext);
    }
}

TEST(DESCipher, AgreesWithOpenSSLOnRandomKeysAndBlocksBothWays) {
    std::mt19937 generator(115);
    // ASSERT stops at the first mismatch, so a single failing key and block are reported,
    // reproducible from seed 115.
    for (int trial = 0; trial < 2000; ++trial) {
        const Block key = randomBlock(generator);
        const Block plaintext = randomBlock(generator);
        const Block expected = opensslEncrypt(standardKeyFor(key), plaintext);

        const Block ciphertext = run(key, DESCipher::Encrypt, plaintext);
        ASSERT_EQ(toHex(ciphertext), toHex(expected)) << "key " << toHex(key) << " block " << toHex(plaintext);
        ASSERT_EQ(toHex(run(key, DESCipher::Decrypt, ciphertext)), toHex(plaintext)) << "key " << toHex(key);
    }
}

// In standard DES the parity bit is the least significant bit of each key byte, which after
// reversal is the cipher key's most significant bit. Flipping 0x80 in every byte therefore changes
// only ignored parity bits, and the schedules and outputs match. Flipping 0x01 of byte 0 changes
// standard bit 0x80, a real key bit.
TEST(DESCipher, MostSignificantBitOfEachKeyByteHasNoEffectButTheLeastDoes) {
    std::mt19937 generator(1);
    const Block key = randomBlock(generator);
    const Block plaintext = randomBlock(generator);
    Block flippedHigh = key;
    for (auto& byte : flippedHigh) byte ^= 0x80;
    Block flippedLow = key;
    flippedLow[0] ^= 0x01;

    DESCipher original;
    DESCipher high;
    original.desSetKey(key, DESCipher::Encrypt);
    high.desSetKey(flippedHigh, DESCipher::Encrypt);
    DESCipher::KeySchedule originalSchedule{};
    DESCipher::KeySchedule highSchedule{};
    original.desSaveKeySchedule(originalSchedule);
    high.desSaveKeySchedule(highSchedule);

    EXPECT_EQ(originalSchedule, highSchedule);
    EXPECT_EQ(run(flippedHigh, DESCipher::Encrypt, plaintext), run(key, DESCipher::Encrypt, plaintext));
    EXPECT_NE(run(flippedLow, DESCipher::Encrypt, plaintext), run(key, DESCipher::Encrypt, plaintext));
}

TEST(DESCipher, AnyDirectionOtherThanOneEncrypts) {
    std::mt19937 generator(2);
    const Block key = randomBlock(generator);
    const Block plaintext = randomBlock(generator);
    const Block encrypted = run(key, DESCipher::Encrypt, plaintext);

    // Each of these values must give exactly the block that Encrypt gives.
    for (int direction : {2, -1, 255}) {
        EXPECT_EQ(run(key, direction, plaintext), encrypted) << "direction " << direction;
    }
}

// Weak keys make encryption its own inverse, semi-weak pairs each other's: visible only if the
// cipher takes them like any other key.
TEST(DESCipher, WeakAndSemiWeakKeysAreAccepted) {
    std::mt19937 generator(3);
    const Block plaintext = randomBlock(generator);
    const Block weak = cipherKeyFor(toBlock(fromHex("fefefefefefefefe")));
    const Block semiWeak = cipherKeyFor(toBlock(fromHex("01fe01fe01fe01fe")));
    const Block semiWeakPartner = cipherKeyFor(toBlock(fromHex("fe01fe01fe01fe01")));

    // Checked first so that a cipher returning its input unchanged cannot pass the self-inverse
    // check below.
    EXPECT_NE(run(weak, DESCipher::Encrypt, plaintext), plaintext);
    EXPECT_EQ(run(weak, DESCipher::Encrypt, run(weak, DESCipher::Encrypt, plaintext)), plaintext);
    EXPECT_EQ(run(semiWeak, DESCipher::Encrypt, run(semiWeakPartner, DESCipher::Encrypt, plaintext)), plaintext);
}

TEST(DESCipher, InPlaceBlockEqualsSeparateBuffers) {
    std::mt19937 generator(4);
    DESCipher cipher;
    cipher.desSetKey(randomBlock(generator), DESCipher::Encrypt);
    Block buffer = randomBlock(generator);
    Block separate{};
    cipher.desEncryptBlock(buffer, separate);

    // The same array serves as input and output, so the result matches only if the whole block is
    // read before any byte is written.
    cipher.desEncryptBlock(buffer, buffer);

    EXPECT_EQ(buffer, separate);
}

TEST(DESCipher, ChainedEncryptionIsCBCWithTheKeyAsInitialVector) {
    std::mt19937 generator(5);
    // All lengths are whole blocks, since a partial block throws.
    for (std::size_t length : {8u, 16u, 64u, 256u}) {
        SCOPED_TRACE(length);
        const Block key = randomBlock(generator);
        const Bytes plaintext = ciphertest::randomBytes(generator, length);
        Bytes buffer = plaintext;

        DESCipher cipher;
        cipher.encryptBytesDESCBC(buffer, key);

        // The vector is the raw key bytes; only the key schedule sees them reversed.
        EXPECT_EQ(toHex(buffer), toHex(opensslEncryptCBC(standardKeyFor(key), key, plaintext)));
    }
}

TEST(DESCipher, ChainedEncryptionLeavesTheScheduleSetForEncryptionWithThatKey) {
    std::mt19937 generator(6);
    const Block key = randomBlock(generator);
    const Block plaintext = randomBlock(generator);
    DESCipher cipher;
    // The cipher starts with a decryption schedule for another key; after chaining,
    // desEncryptBlock must encrypt under the chaining key.
    cipher.desSetKey(randomBlock(generator), DESCipher::Decrypt);
    Bytes buffer(8);

    cipher.encryptBytesDESCBC(buffer, key);
    Block output{};
    cipher.desEncryptBlock(plaintext, output);

    EXPECT_EQ(output, run(key, DESCipher::Encrypt, plaintext));
}

TEST(DESCipher, ChainedEncryptionRefusesAPartialBlockWithoutTouchingTheBuffer) {
    std::mt19937 generator(7);
    const Bytes plaintext = ciphertest::randomBytes(generator, 12);
    Bytes buffer = plaintext;
    DESCipher cipher;

    // Twelve bytes are one and a half blocks; the length check must come before any block is
    // encrypted, or the first 8 bytes would already be changed.
    EXPECT_THROW(cipher.encryptBytesDESCBC(buffer, randomBlock(generator)), std::invalid_argument);
    EXPECT_EQ(buffer, plaintext);
}

TEST(DESCipher, LoadedScheduleEncryptsLikeTheCipherItWasSavedFrom) {
    std::mt19937 generator(8);
    const Block key = randomBlock(generator);
    const Block ciphertext = randomBlock(generator);
    DESCipher source;
    source.desSetKey(key, DESCipher::Decrypt);
    DESCipher::KeySchedule saved{};
    source.desSaveKeySchedule(saved);

    DESCipher target;
    target.desSetKey(randomBlock(generator), DESCipher::Encrypt);
    // The loaded decryption schedule replaces the target's own key. So desEncryptBlock here
    // decrypts, because the block call applies whatever schedule is set.
    target.desLoadKeySchedule(saved);
    Block output{};
    target.desEncryptBlock(ciphertext, output);

    EXPECT_EQ(output, run(key, DESCipher::Decrypt, ciphertext));
}

// Each handshake owns its schedule: setting a key in one cipher between another's blocks must
// not change what the other produces.
TEST(DESCipher, InterleavedCiphersGiveTheirSequentialResults) {
    std::mt19937 generator(9);
    const Block firstKey = randomBlock(generator);
    const Block secondKey = randomBlock(generator);
    const Block firstHalf = randomBlock(generator);
    const Block secondHalf = randomBlock(generator);

    DESCipher first;
    DESCipher second;
    Block firstOutputs[2];
    Block secondOutputs[2];
    first.desSetKey(firstKey, DESCipher::Encrypt);
    second.desSetKey(secondKey, DESCipher::Encrypt);
    first.desEncryptBlock(firstHalf, firstOutputs[0]);
    second.desEncryptBlock(firstHalf, secondOutputs[0]);
    // Resetting second's key between first's two blocks would change first's second output if the
    // ciphers shared schedule state.
    second.desSetKey(secondKey, DESCipher::Encrypt);
    first.desEncryptBlock(secondHalf, firstOutputs[1]);
    second.desEncryptBlock(secondHalf, secondOutputs[1]);

    EXPECT_EQ(firstOutputs[0], opensslEncrypt(standardKeyFor(firstKey), firstHalf));
    EXPECT_EQ(firstOutputs[1], opensslEncrypt(standardKeyFor(firstKey), secondHalf));
    EXPECT_EQ(secondOutputs[0], opensslEncrypt(standardKeyFor(secondKey), firstHalf));
    EXPECT_EQ(secondOutputs[1], opensslEncrypt(standardKeyFor(secondKey), secondHalf));
}

TEST(DESCipher, ConcurrentHandshakesWithTheirOwnCiphersEachGetTheirOwnKeysResults) {
    constexpr int threadCount = 4;
    constexpr int blocksPerThread = 300;
    std::mt19937 generator(10);
    std::vector<Block> keys;
    std::vector<std::vector<Block>> inputs(threadCount);
    // Outputs are sized in advance so each thread writes only its own elements without a lock;
    // results are compared only after every join.
    std::vector<std::vector<Block>> outputs(threadCount, std::vector<Block>(blocksPerThread));
    for (int thread = 0; thread < threadCount; ++thread) {
        keys.push_back(randomBlock(generator));
        for (int block = 0; block < blocksPerThread; ++block) inputs[thread].push_back(randomBlock(generator));
    }

    std::vector<std::thread> threads;
    for (int thread = 0; thread < threadCount; ++thread) {
        threads.emplace_back([&, thread] {
            DESCipher cipher;
            for (int block = 0; block < blocksPerThread; ++block) {
                // Setting the key again before every block makes key setting in one thread overlap
                // with encryption in the others as often as possible.
                cipher.desSetKey(keys[thread], DESCipher::Encrypt);
                cipher.desEncryptBlock(inputs[thread][block], outputs[thread][block]);
            }
        });
    }
    for (auto& thread : threads) thread.join();

    for (int thread = 0; thread < threadCount; ++thread) {
        for (int block = 0; block < blocksPerThread; ++block) {
            ASSERT_EQ(outputs[thread][block], opensslEncrypt(standardKeyFor(keys[thread]), inputs[thread][block]))
                << "thread " << thread << " block " << block;
        }
    }
}

}  // namespace
