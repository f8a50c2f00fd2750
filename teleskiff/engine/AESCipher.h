#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace teleskiff {

// AES (128-, 192- and 256-bit keys) with a key-and-cipher-instance interface: raw key bytes, raw
// initial vector, modes ECB, CBC and one-bit cipher feedback; block functions count their input
// in bits, padded functions in bytes. All state lives in the caller's instances, so connections
// may use the functions at the same time, each with instances of its own.
class AESCipher {
public:
    static constexpr int DirectionEncrypt = 0;
    static constexpr int DirectionDecrypt = 1;
    static constexpr int ModeECB = 1;
    static constexpr int ModeCBC = 2;
    static constexpr int ModeCFB1 = 3;
    static constexpr int BlockBytes = 16;
    static constexpr int MaxRounds = 14;
    static constexpr int RoundKeyWords = 4 * (MaxRounds + 1);

    // Results; positive results other than Done count bits (block functions) or bytes (padded).
    static constexpr std::int32_t Done = 1;
    static constexpr std::int32_t NothingToDo = 0;
    static constexpr std::int32_t BadDirection = -1;
    static constexpr std::int32_t BadKeyLength = -2;
    static constexpr std::int32_t NoKeyInstance = -3;
    static constexpr std::int32_t BadMode = -4;
    static constexpr std::int32_t BadCipherState = -5;
    static constexpr std::int32_t BadData = -8;

    // A key instance, owned by the caller; wiped when it goes.
    struct rijndael_key {
        std::uint8_t direction = DirectionEncrypt;
        std::int32_t keyBits = 0;
        std::uint8_t keyBytes[64] = {};  // keyBits / 8 of them used
        std::int32_t rounds = 0;         // keyBits / 32 + 6
        // rounds + 1 round keys of four big-endian column words each; for a decryption key in
        // the order and form of the equivalent inverse cipher.
        std::uint32_t roundKeys[RoundKeyWords] = {};

        rijndael_key() = default;
        rijndael_key(const rijndael_key&) = default;
        rijndael_key& operator=(const rijndael_key&) = default;
        ~rijndael_key();
    };

    // A cipher instance, owned by the caller. The operations never change it: chaining runs
    // within one call and every call starts again from iv.
    struct rijndael_cipher {
        std::uint8_t mode = 0;
        std::uint8_t iv[BlockBytes] = {};
    };

    AESCipher() = delete;

    // Checks, in this order: instance (NoKeyInstance), direction (BadDirection; the direction
    // is stored before the next check), length 128, 192 or 256 (BadKeyLength). A null
    // keyMaterial keeps the key bytes the instance already holds. Done on success.
    static std::int32_t rijndael_makeKey(rijndael_key* key, int direction, std::int32_t keyBits,
                                         const std::uint8_t* keyMaterial);
    // Copies the 16-byte vector, or zeroes iv when it is null. BadMode unless mode is 1 to 3,
    // then BadCipherState without an instance.
    static std::int32_t rijndael_cipherInit(rijndael_cipher* cipher, int mode, const std::uint8_t* iv);

    // Processes inputBits / 128 whole blocks and gives their bit count. In CBC mode the first
    // block is encrypted by every call that gets that far, even when inputBits counts fewer than
    // 128 bits (the call then gives 0). A null input or output, or a length of 0 or less, gives
    // NothingToDo. BadCipherState for a missing instance, a decryption key or another mode.
    static std::int32_t rijndael_blockEncrypt(const rijndael_cipher* cipher, const rijndael_key* key,
                                              const std::uint8_t* input, std::int32_t inputBits,
                                              std::uint8_t* output);
    // Whole blocks only. ECB and CBC need a decryption key, one-bit cipher feedback an
    // encryption key (both its directions run the forward cipher); else BadCipherState.
    static std::int32_t rijndael_blockDecrypt(const rijndael_cipher* cipher, const rijndael_key* key,
                                              const std::uint8_t* input, std::int32_t inputBits,
                                              std::uint8_t* output);
    // ECB or CBC; pads with p bytes of the value p (1 to 16) and gives the output byte count,
    // 16 * (inputBytes / 16 + 1). The output needs room for that many bytes.
    static std::int32_t rijndael_padEncrypt(const rijndael_cipher* cipher, const rijndael_key* key,
                                            const std::uint8_t* input, std::int32_t inputBytes,
                                            std::uint8_t* output);
    // ECB or CBC with a decryption key; gives the plaintext byte count, or BadData for a length
    // that is not a multiple of 16 or bad padding. Only the plaintext bytes are written.
    static std::int32_t rijndael_padDecrypt(const rijndael_cipher* cipher, const rijndael_key* key,
                                            const std::uint8_t* input, std::int32_t inputBytes,
                                            std::uint8_t* output);

    // One block through the cipher or its inverse; input and output may be one buffer.
    static void rijndael_encrypt(std::span<const std::uint8_t, BlockBytes> input,
                                 std::span<std::uint8_t, BlockBytes> output,
                                 std::span<const std::uint32_t, RoundKeyWords> roundKeys, std::int32_t rounds);
    static void rijndael_decrypt(std::span<const std::uint8_t, BlockBytes> input,
                                 std::span<std::uint8_t, BlockBytes> output,
                                 std::span<const std::uint32_t, RoundKeyWords> roundKeys, std::int32_t rounds);

    // count bytes from the system's cryptographic random source, in a buffer the caller owns;
    // null when it cannot be allocated or the source fails.
    static std::unique_ptr<std::uint8_t[]> readRandomBytes(std::size_t count);
};

}  // namespace teleskiff
