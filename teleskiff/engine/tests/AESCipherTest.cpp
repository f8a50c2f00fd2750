/*
 * Checks the AES cipher's key setup, raw block function and its ECB, CBC and CFB1 modes against
 * FIPS-197 known answers and against OpenSSL as an independent reference, then pins down its
 * result codes and behaviours that callers depend on. The helpers build key schedules and cipher
 * state under EXPECT checks, so a failed setup is reported in the test that used it, and openssl()
 * runs the same operation through EVP for comparison. The parameterised tests cover nine key-size
 * and mode pairs with seeded random data, so any failing trial repeats exactly on a rerun. The
 * remaining tests fix padding, lengths given in bits, the chain restarting on each call, the zero
 * default vector and every refusal code.
 */
#include "AESCipher.h"

#include "CipherTestBytes.h"

#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <ostream>
#include <random>
#include <string>

namespace {

using ciphertest::Bytes;
using ciphertest::fromHex;
using ciphertest::toHex;
using teleskiff::AESCipher;
using Key = AESCipher::rijndael_key;
using Cipher = AESCipher::rijndael_cipher;

// Builds a key schedule from raw key bytes, passing the length in bits: 16 bytes become 128. It
// uses EXPECT rather than ASSERT because gtest's ASSERT macros can only be used in functions
// returning void.
Key makeKey(int direction, const Bytes& keyBytes) {
    Key key;
    EXPECT_EQ(AESCipher::rijndael_makeKey(&key, direction, static_cast<std::int32_t>(keyBytes.size() * 8),
                                          keyBytes.data()),
              AESCipher::Done);
    return key;
}

// A null iv is accepted; CipherInitWithoutAVectorZeroesIt shows it leaves a zero vector.
Cipher makeCipher(int mode, const std::uint8_t* iv) {
    Cipher cipher;
    EXPECT_EQ(AESCipher::rijndael_cipherInit(&cipher, mode, iv), AESCipher::Done);
    return cipher;
}

// blockEncrypt and blockDecrypt take their length in bits and return the number of bits they
// processed, so 64 bytes are passed as 512.
std::int32_t bitsOf(const Bytes& bytes) {
    return static_cast<std::int32_t>(bytes.size() * 8);
}

// The pad functions count in bytes, both for the length they take and for the length they return.
std::int32_t sizeOf(const Bytes& bytes) {
    return static_cast<std::int32_t>(bytes.size());
}

// Maps key size and mode onto an EVP cipher. Any size other than 128 or 192 bits falls through to
// 256.
const EVP_CIPHER* opensslCipher(int keyBits, int mode) {
    switch (mode) {
    case AESCipher::ModeECB:
        return keyBits == 128 ? EVP_aes_128_ecb() : keyBits == 192 ? EVP_aes_192_ecb() : EVP_aes_256_ecb();
    case AESCipher::ModeCBC:
        return keyBits == 128 ? EVP_aes_128_cbc() : keyBits == 192 ? EVP_aes_192_cbc() : EVP_aes_256_cbc();
    // Every mode other than ECB and CBC is taken to be CFB1, which is cipher feedback one bit at a
    // time.
    default:
        return keyBits == 128 ? EVP_aes_128_cfb1() : keyBits == 192 ? EVP_aes_192_cfb1() : EVP_aes_256_cfb1();
    }
}

// OpenSSL as the independent oracle; its CFB1 counts lengths in bytes unless told otherwise.
Bytes openssl(int mode, bool encrypt, const Bytes& key, const Bytes& iv, const Bytes& input, bool padding) {
    // The unique_ptr frees the context on every path out of the function, including after an
    // EXPECT has already failed.
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(),
                                                                            EVP_CIPHER_CTX_free);
    const auto* type = opensslCipher(static_cast<int>(key.size() * 8), mode);
    EXPECT_EQ(EVP_CipherInit_ex(context.get(), type, nullptr, key.data(), iv.data(), encrypt ? 1 : 0), 1);
    // Padding is switched off for comparisons with the block calls, which are only given whole
    // blocks; padded runs compare with rijndael_padEncrypt.
    EVP_CIPHER_CTX_set_padding(context.get(), padding ? 1 : 0);
    // Padded encryption can add up to one 16-byte block, so 32 spare bytes are always enough; the
    // unused tail is cut off at the resize below.
    Bytes output(input.size() + 32);
    int updated = 0;
    int finished = 0;
    EXPECT_EQ(EVP_CipherUpdate(context.get(), output.data(), &updated, input.data(), sizeOf(input)), 1);
    // With padding on, this writes the final padded block; with padding off and whole blocks of
    // input, it writes nothing.
    EXPECT_EQ(EVP_CipherFinal_ex(context.get(), output.data() + updated, &finished), 1);
    output.resize(static_cast<std::size_t>(updated + finished));
    return output;
}

// Hex strings of a key, one plaintext block and its ciphertext. A key of 16, 24 or 32 bytes
// selects AES-128, AES-192 or AES-256.
struct KnownAnswer {
    const char* key;
    const char* plaintext;
    const char* ciphertext;
};

// FIPS-197 Appendix B and Appendix C.1, C.2, C.3.
const KnownAnswer fipsVectors[] = {
    {"2b7e151628aed2a6abf7158809cf4f3c", "3243f6a8885a308d313198a2e0370734", "3925841d02dc09fbdc118597196a0b32"},
    {"000102030405060708090a0b0c0d0e0f", "00112233445566778899aabbccddeeff", "69c4e0d86a7b0430d8cdb78070b4c55a"},
    {"000102030405060708090a0b0c0d0e0f1011121314151617", "00112233445566778899aabbccddeeff",
     "dda97ca4864cdfe06eaf70a0ec0d7191"},
    {"000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", "00112233445566778899aabbccddeeff",
     "8ea2b7ca516745bfeafc49904b496089"},
};

// Calls the raw block function directly with each schedule's round keys and round count, bypassing
// the modes. Input and output are the same array, so this also checks that in-place work is
// correct.
TEST(AESCipher, FipsVectorsHoldForTheBlockCipherAndItsInverseInPlace) {
    for (const auto& vector : fipsVectors) {
        SCOPED_TRACE(vector.key);
        const Key encryption = makeKey(AESCipher::DirectionEncrypt, fromHex(vector.key));
        const Key decryption = makeKey(AESCipher::DirectionDecrypt, fromHex(vector.key));
        std::array<std::uint8_t, 16> block{};
        const Bytes plaintext = fromHex(vector.plaintext);
        std::copy(plaintext.begin(), plaintext.end(), block.begin());

        AESCipher::rijndael_encrypt(block, block, encryption.roundKeys, encryption.rounds);
        EXPECT_EQ(toHex(block), vector.ciphertext);
        // The key built with DirectionDecrypt must undo the encryption, giving back the original
        // plaintext.
        AESCipher::rijndael_decrypt(block, block, decryption.roundKeys, decryption.rounds);
        EXPECT_EQ(toHex(block), vector.plaintext);
    }
}

// A key size in bits and an AESCipher mode constant, one per instantiation below.
struct ModeCase {
    int keyBits;
    int mode;
};

std::string modeCaseName(const ::testing::TestParamInfo<ModeCase>& info) {
    // The table is indexed by mode value, with 0 left empty, so it assumes ECB, CBC and CFB1 are
    // 1, 2 and 3. For example, {192, ModeCBC} is named CBCKey192.
    const char* const modes[] = {"", "ECB", "CBC", "CFB1"};
    return modes[info.param.mode] + std::string("Key") + std::to_string(info.param.keyBits);
}

// gtest finds this function by argument-dependent lookup and uses it to print the parameter in
// failure messages.
void PrintTo(const ModeCase& modeCase, std::ostream* stream) {
    *stream << "mode " << modeCase.mode << ", " << modeCase.keyBits << "-bit key";
}

class AESModeAgainstOpenSSL : public ::testing::TestWithParam<ModeCase> {};

TEST_P(AESModeAgainstOpenSSL, RandomBlocksEncryptAndDecryptAsOpenSSLDoes) {
    const auto [keyBits, mode] = GetParam();
    // Each case gets its own fixed seed, derived from key size and mode, so the random keys,
    // vectors and plaintexts are the same on every run.
    std::mt19937 generator(static_cast<unsigned>(keyBits * 10 + mode));
    for (int trial = 0; trial < 100; ++trial) {
        const Bytes keyBytes = ciphertest::randomBytes(generator, static_cast<std::size_t>(keyBits / 8));
        const Bytes iv = ciphertest::randomBytes(generator, 16);
        // 1 + generator() % 8 gives 1 to 8 blocks, that is 16 to 128 bytes, always whole blocks so
        // that no padding is involved.
        const Bytes plaintext = ciphertest::randomBytes(generator, 16 * (1 + generator() % 8));
        const Key encryption = makeKey(AESCipher::DirectionEncrypt, keyBytes);
        // Cipher feedback runs the forward cipher both ways.
        const Key decryption =
            makeKey(mode == AESCipher::ModeCFB1 ? AESCipher::DirectionEncrypt : AESCipher::DirectionDecrypt, keyBytes);
        // One const cipher state serves both directions. This works because each call starts again
        // from the stored vector, as CBCCallsDoNotCarryTheChainFromOneToTheNext shows.
        const Cipher cipher = makeCipher(mode, iv.data());

        Bytes ciphertext(plaintext.size());
        // For whole-block input, every bit given must be reported as processed.
        ASSERT_EQ(AESCipher::rijndael_blockEncrypt(&cipher, &encryption, plaintext.data(), bitsOf(plaintext),
                                                   ciphertext.data()),
                  bitsOf(plaintext));
        // The values are compared as hex so that a mismatch prints readable bytes.
        ASSERT_EQ(toHex(ciphertext), toHex(openssl(mode, true, keyBytes, iv, plaintext, false))) << "trial " << trial;

        Bytes decrypted(ciphertext.size());
        ASSERT_EQ(AESCipher::rijndael_blockDecrypt(&cipher, &decryption, ciphertext.data(), bitsOf(ciphertext),
                                                   decrypted.data()),
                  bitsOf(ciphertext));
        ASSERT_EQ(toHex(decrypted), toHex(plaintext)) << "trial " << trial;
    }
}

// Passes the same pointer as source and destination and expects exactly the results of the
// separate-buffer test.
TEST_P(AESModeAgainstOpenSSL, InPlaceGivesTheSeparateBufferResults) {
    const auto [keyBits, mode] = GetParam();
    std::mt19937 generator(static_cast<unsigned>(keyBits + mode));
    const Bytes keyBytes = ciphertest::randomBytes(generator, static_cast<std::size_t>(keyBits / 8));
    const Bytes iv = ciphertest::randomBytes(generator, 16);
    const Bytes plaintext = ciphertest::randomBytes(generator, 64);
    const Key encryption = makeKey(AESCipher::DirectionEncrypt, keyBytes);
    const Key decryption =
        makeKey(mode == AESCipher::ModeCFB1 ? AESCipher::DirectionEncrypt : AESCipher::DirectionDecrypt, keyBytes);
    const Cipher cipher = makeCipher(mode, iv.data());

    Bytes buffer = plaintext;
    AESCipher::rijndael_blockEncrypt(&cipher, &encryption, buffer.data(), bitsOf(buffer), buffer.data());
    EXPECT_EQ(toHex(buffer), toHex(openssl(mode, true, keyBytes, iv, plaintext, false)));
    AESCipher::rijndael_blockDecrypt(&cipher, &decryption, buffer.data(), bitsOf(buffer), buffer.data());
    EXPECT_EQ(toHex(buffer), toHex(plaintext));
}

INSTANTIATE_TEST_SUITE_P(AESCipherModes, AESModeAgainstOpenSSL,
                         ::testing::Values(ModeCase{128, AESCipher::ModeECB}, ModeCase{192, AESCipher::ModeECB},
                                           ModeCase{256, AESCipher::ModeECB}, ModeCase{128, AESCipher::ModeCBC},
                                           ModeCase{192, AESCipher::ModeCBC}, ModeCase{256, AESCipher::ModeCBC},
                                           ModeCase{128, AESCipher::ModeCFB1}, ModeCase{192, AESCipher::ModeCFB1},
                                           ModeCase{256, AESCipher::ModeCFB1}),
                         modeCaseName);

// The padding is p bytes of the value p, so OpenSSL's default padding is the oracle.
TEST(AESCipher, PaddedEncryptionMatchesOpenSSLAndDecryptsBackForEveryTailLength) {
    // Lengths 1 to 48 cover every tail length within a block three times over, including the exact
    // multiples 16, 32 and 48.
    std::mt19937 generator(117);
    for (int mode : {AESCipher::ModeECB, AESCipher::ModeCBC}) {
        for (std::size_t length = 1; length <= 48; ++length) {
            SCOPED_TRACE("mode " + std::to_string(mode) + " length " + std::to_string(length));
            const Bytes keyBytes = ciphertest::randomBytes(generator, 16);
            const Bytes iv = ciphertest::randomBytes(generator, 16);
            const Bytes plaintext = ciphertest::randomBytes(generator, length);
            const Key encryption = makeKey(AESCipher::DirectionEncrypt, keyBytes);
            const Key decryption = makeKey(AESCipher::DirectionDecrypt, keyBytes);
            const Cipher cipher = makeCipher(mode, iv.data());

            // A whole block is always added: length 5 gives 16 bytes, and length 16 gives 32,
            // because the extra block holds sixteen bytes of value 16.
            Bytes ciphertext(16 * (length / 16 + 1));
            ASSERT_EQ(AESCipher::rijndael_padEncrypt(&cipher, &encryption, plaintext.data(), sizeOf(plaintext),
                                                     ciphertext.data()),
                      sizeOf(ciphertext));
            ASSERT_EQ(toHex(ciphertext), toHex(openssl(mode, true, keyBytes, iv, plaintext, true)));

            // The 0xee fill is there so the tail after the plaintext can be seen; it is cut off
            // before the comparison.
            Bytes decrypted(ciphertext.size(), 0xee);
            // padDecrypt must return the plaintext length in bytes, with the padding already
            // stripped.
            ASSERT_EQ(AESCipher::rijndael_padDecrypt(&cipher, &decryption, ciphertext.data(), sizeOf(ciphertext),
                                                     decrypted.data()),
                      sizeOf(plaintext));
            decrypted.resize(plaintext.size());
            ASSERT_EQ(toHex(decrypted), toHex(plaintext));
        }
    }
}

// Each crafted block is encrypted raw, so that decryption yields exactly these bytes as the final
// block, which padDecrypt must then refuse with BadData.
TEST(AESCipher, PaddedDecryptionRefusesBadPadding) {
    const char* const lastBlocks[] = {
        "00112233445566778899aabbccddee00",  // p = 0
        "00112233445566778899aabbccddee11",  // p = 17
        "00112233445566778899aabbcc020303",  // p = 3, but one pad byte is 2
    };
    const Bytes keyBytes = fromHex("000102030405060708090a0b0c0d0e0f");
    const Key encryption = makeKey(AESCipher::DirectionEncrypt, keyBytes);
    const Key decryption = makeKey(AESCipher::DirectionDecrypt, keyBytes);
    // ECB involves no vector, so a single encrypted block decrypts straight back to the crafted
    // bytes.
    const Cipher ecb = makeCipher(AESCipher::ModeECB, nullptr);
    for (const char* lastBlock : lastBlocks) {
        SCOPED_TRACE(lastBlock);
        std::array<std::uint8_t, 16> block{};
        const Bytes plaintext = fromHex(lastBlock);
        std::copy(plaintext.begin(), plaintext.end(), block.begin());
        AESCipher::rijndael_encrypt(block, block, encryption.roundKeys, encryption.rounds);
        std::uint8_t output[16];

        EXPECT_EQ(AESCipher::rijndael_padDecrypt(&ecb, &decryption, block.data(), 16, output), AESCipher::BadData);
    }
}

// The key exchange that uses this cipher encrypts 128 bytes as eight calls of length 16 (bits)
// in CBC mode with a zero vector, which must equal ECB over the 128 bytes.
TEST(AESCipher, EightSixteenBitCBCCallsEqualECBOverTheWholeBlock) {
    std::mt19937 generator(8);
    const Bytes keyBytes = ciphertest::randomBytes(generator, 16);
    const Bytes plaintext = ciphertest::randomBytes(generator, 128);
    const Key key = makeKey(AESCipher::DirectionEncrypt, keyBytes);
    const Cipher cbc = makeCipher(AESCipher::ModeCBC, nullptr);
    Bytes ciphertext(128);

    for (int block = 0; block < 8; ++block) {
        // 16 here means bits, which is less than one block. The call still writes a block, yet it
        // reports 0 bits processed.
        EXPECT_EQ(AESCipher::rijndael_blockEncrypt(&cbc, &key, plaintext.data() + 16 * block, 16,
                                                   ciphertext.data() + 16 * block),
                  0);
    }

    // With a zero vector and a chain that restarts on every call, each CBC block equals its plain
    // ECB encryption. OpenSSL's ECB ignores the zero iv passed to it.
    EXPECT_EQ(toHex(ciphertext), toHex(openssl(AESCipher::ModeECB, true, keyBytes, Bytes(16), plaintext, false)));
}

struct ShortLengthCase {
    const char* what;
    int mode;
    bool decrypt;
    bool writesFirstBlock;
};

// A length of 16 bits is below one block. Only CBC encryption still writes the first 16 bytes,
// while the three other cases leave the output untouched; all four return 0.
TEST(AESCipher, LengthBelowOneBlockWritesOnlyTheFirstCBCEncryptedBlock) {
    const ShortLengthCase cases[] = {
        {"CBC encryption", AESCipher::ModeCBC, false, true},
        {"ECB encryption", AESCipher::ModeECB, false, false},
        {"CBC decryption", AESCipher::ModeCBC, true, false},
        {"ECB decryption", AESCipher::ModeECB, true, false},
    };
    std::mt19937 generator(16);
    const Bytes keyBytes = ciphertest::randomBytes(generator, 16);
    const Bytes input = ciphertest::randomBytes(generator, 32);
    for (const auto& testCase : cases) {
        SCOPED_TRACE(testCase.what);
        const Key key = makeKey(testCase.decrypt ? AESCipher::DirectionDecrypt : AESCipher::DirectionEncrypt, keyBytes);
        const Cipher cipher = makeCipher(testCase.mode, nullptr);
        // The output is prefilled with 0xee so that any byte the call writes shows up.
        Bytes output(32, 0xee);

        const auto result = testCase.decrypt
                                ? AESCipher::rijndael_blockDecrypt(&cipher, &key, input.data(), 16, output.data())
                                : AESCipher::rijndael_blockEncrypt(&cipher, &key, input.data(), 16, output.data());

        EXPECT_EQ(result, 0);
        const Bytes firstBlock(input.begin(), input.begin() + 16);
        // The CBC block is expected to equal the ECB encryption of the first input block, because
        // the vector is zero.
        const Bytes expectedFirst = testCase.writesFirstBlock
                                        ? openssl(AESCipher::ModeECB, true, keyBytes, Bytes(16), firstBlock, false)
                                        : Bytes(16, 0xee);
        EXPECT_EQ(toHex(Bytes(output.begin(), output.begin() + 16)), toHex(expectedFirst));
        // In every case, nothing may be written past the first block.
        EXPECT_EQ(toHex(Bytes(output.begin() + 16, output.end())), toHex(Bytes(16, 0xee)));
    }
}

// Two identical calls must give identical ciphertext. This holds only if the second call starts
// from the stored vector rather than from the first call's last ciphertext block.
TEST(AESCipher, CBCCallsDoNotCarryTheChainFromOneToTheNext) {
    std::mt19937 generator(2);
    const Key key = makeKey(AESCipher::DirectionEncrypt, ciphertest::randomBytes(generator, 16));
    const Bytes iv = ciphertest::randomBytes(generator, 16);
    const Cipher cbc = makeCipher(AESCipher::ModeCBC, iv.data());
    const Bytes plaintext = ciphertest::randomBytes(generator, 48);
    Bytes first(48);
    Bytes second(48);

    AESCipher::rijndael_blockEncrypt(&cbc, &key, plaintext.data(), bitsOf(plaintext), first.data());
    AESCipher::rijndael_blockEncrypt(&cbc, &key, plaintext.data(), bitsOf(plaintext), second.data());

    EXPECT_EQ(first, second);
}

// Prefilling the vector with 0xee proves that cipherInit zeroes it: 32 hex zeros are 16 zero
// bytes.
TEST(AESCipher, CipherInitWithoutAVectorZeroesIt) {
    Cipher cipher;
    std::fill(std::begin(cipher.iv), std::end(cipher.iv), 0xee);

    EXPECT_EQ(AESCipher::rijndael_cipherInit(&cipher, AESCipher::ModeCBC, nullptr), AESCipher::Done);

    EXPECT_EQ(cipher.mode, AESCipher::ModeCBC);
    EXPECT_EQ(toHex(cipher.iv), std::string(32, '0'));
}

// The direction is stored in the key even when the 64-bit length is then refused.
TEST(AESCipher, MakeKeyStoresTheDirectionBeforeRefusingTheLength) {
    Key key;
    const Bytes keyBytes(32, 1);

    EXPECT_EQ(AESCipher::rijndael_makeKey(&key, AESCipher::DirectionDecrypt, 64, keyBytes.data()),
              AESCipher::BadKeyLength);

    EXPECT_EQ(key.direction, AESCipher::DirectionDecrypt);
}

// Fixture with a 256-bit key of 0x5a bytes and zeroed buffers. The 80-byte output has room for the
// largest padded result in the table, which is 48 bytes for 33 bytes of input.
class AESCipherResultCodes : public ::testing::Test {
protected:
    void SetUp() override {
        encryption = makeKey(AESCipher::DirectionEncrypt, keyBytes);
        decryption = makeKey(AESCipher::DirectionDecrypt, keyBytes);
        ecb = makeCipher(AESCipher::ModeECB, nullptr);
        cbc = makeCipher(AESCipher::ModeCBC, nullptr);
        cfb1 = makeCipher(AESCipher::ModeCFB1, nullptr);
        // A copy of a valid ECB cipher with its mode set to 7, a value cipherInit would refuse, so
        // the mode checks inside the block calls are reached.
        unknownMode = ecb;
        unknownMode.mode = 7;
    }

    const Bytes keyBytes = Bytes(32, 0x5a);
    Key encryption;
    Key decryption;
    Cipher ecb;
    Cipher cbc;
    Cipher cfb1;
    Cipher unknownMode;
    std::uint8_t input[64] = {};
    std::uint8_t output[80] = {};
};

// Each case wraps its call in a std::function that captures the fixture's keys and buffers.
TEST_F(AESCipherResultCodes, EachRefusalGivesItsCode) {
    struct Case {
        const char* what;
        std::function<std::int32_t()> call;
        std::int32_t expected;
    };
    Key scratchKey;
    Cipher scratchCipher;
    const std::uint8_t* key = keyBytes.data();
    // Pins the codes by case. A missing instance gives -3 from makeKey and -5 from cipherInit;
    // direction 2 gives -1; a 64-bit key gives -2; a valid makeKey gives 1; modes 0 and 4 give -4.
    // A missing cipher or key, a key of the wrong direction, an unknown mode, or CFB1 with either
    // pad function gives -5. A padDecrypt length of 20, not a multiple of 16, gives -8. Null
    // input, zero length or negative length gives 0. 3 * 128 + 5 bits reports 384, because the
    // partial block is dropped.
    const Case cases[] = {
        {"makeKey without instance", [&] { return AESCipher::rijndael_makeKey(nullptr, 0, 128, key); }, -3},
        {"makeKey direction 2", [&] { return AESCipher::rijndael_makeKey(&scratchKey, 2, 128, key); }, -1},
        {"makeKey 64 bits", [&] { return AESCipher::rijndael_makeKey(&scratchKey, 0, 64, key); }, -2},
        {"makeKey 192 bits", [&] { return AESCipher::rijndael_makeKey(&scratchKey, 1, 192, key); }, 1},
        {"cipherInit mode 0", [&] { return AESCipher::rijndael_cipherInit(&scratchCipher, 0, nullptr); }, -4},
        {"cipherInit mode 4", [&] { return AESCipher::rijndael_cipherInit(&scratchCipher, 4, nullptr); }, -4},
        {"cipherInit without instance", [&] { return AESCipher::rijndael_cipherInit(nullptr, 1, nullptr); }, -5},
        {"blockEncrypt without cipher",
         [&] { return AESCipher::rijndael_blockEncrypt(nullptr, &encryption, input, 128, output); }, -5},
        {"blockEncrypt without key", [&] { return AESCipher::rijndael_blockEncrypt(&ecb, nullptr, input, 128, output); },
         -5},
        {"blockEncrypt with a decryption key",
         [&] { return AESCipher::rijndael_blockEncrypt(&ecb, &decryption, input, 128, output); }, -5},
        {"blockEncrypt without input",
         [&] { return AESCipher::rijndael_blockEncrypt(&ecb, &encryption, nullptr, 128, output); }, 0},
        {"blockEncrypt length 0", [&] { return AESCipher::rijndael_blockEncrypt(&cbc, &encryption, input, 0, output); },
         0},
        {"blockEncrypt length -128",
         [&] { return AESCipher::rijndael_blockEncrypt(&cbc, &encryption, input, -128, output); }, 0},
        {"blockEncrypt unknown mode",
         [&] { return AESCipher::rijndael_blockEncrypt(&unknownMode, &encryption, input, 128, output); }, -5},
        {"blockEncrypt counts whole blocks",
         [&] { return AESCipher::rijndael_blockEncrypt(&ecb, &encryption, input, 3 * 128 + 5, output); }, 384},
        {"blockDecrypt ECB with an encryption key",
         [&] { return AESCipher::rijndael_blockDecrypt(&ecb, &encryption, input, 128, output); }, -5},
        {"blockDecrypt CBC with an encryption key",
         [&] { return AESCipher::rijndael_blockDecrypt(&cbc, &encryption, input, 128, output); }, -5},
        {"blockDecrypt CFB1 with a decryption key",
         [&] { return AESCipher::rijndael_blockDecrypt(&cfb1, &decryption, input, 128, output); }, -5},
        {"blockDecrypt unknown mode",
         [&] { return AESCipher::rijndael_blockDecrypt(&unknownMode, &decryption, input, 128, output); }, -5},
        {"blockDecrypt without input",
         [&] { return AESCipher::rijndael_blockDecrypt(&cbc, &decryption, nullptr, 128, output); }, 0},
        {"padEncrypt CFB1", [&] { return AESCipher::rijndael_padEncrypt(&cfb1, &encryption, input, 16, output); }, -5},
        {"padEncrypt with a decryption key",
         [&] { return AESCipher::rijndael_padEncrypt(&ecb, &decryption, input, 16, output); }, -5},
        {"padEncrypt 0 bytes", [&] { return AESCipher::rijndael_padEncrypt(&ecb, &encryption, input, 0, output); }, 0},
        {"padEncrypt 16 bytes", [&] { return AESCipher::rijndael_padEncrypt(&cbc, &encryption, input, 16, output); },
         32},
        {"padEncrypt 33 bytes", [&] { return AESCipher::rijndael_padEncrypt(&ecb, &encryption, input, 33, output); },
         48},
        {"padDecrypt 20 bytes", [&] { return AESCipher::rijndael_padDecrypt(&ecb, &decryption, input, 20, output); },
         -8},
        {"padDecrypt with an encryption key",
         [&] { return AESCipher::rijndael_padDecrypt(&ecb, &encryption, input, 32, output); }, -5},
        {"padDecrypt CFB1", [&] { return AESCipher::rijndael_padDecrypt(&cfb1, &decryption, input, 32, output); }, -5},
        {"padDecrypt 0 bytes", [&] { return AESCipher::rijndael_padDecrypt(&cbc, &decryption, input, 0, output); }, 0},
    };
    // Every case runs even after an earlier one fails, and the message names the failing case.
    for (const auto& testCase : cases) EXPECT_EQ(testCase.call(), testCase.expected) << testCase.what;
}

// Two 32-byte reads should differ. A chance match would have probability 2^-256.
TEST(AESCipher, RandomBytesComeFreshEachTime) {
    const auto first = AESCipher::readRandomBytes(32);
    const auto second = AESCipher::readRandomBytes(32);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    // Each buffer is passed to toHex as a pointer and a 32-byte length.
    EXPECT_NE(toHex({first.get(), 32}), toHex({second.get(), 32}));
}

}  // namespace
