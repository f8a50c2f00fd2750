/*
 * Implements AES encryption and decryption for 128-, 192- and 256-bit keys, plus ECB, CBC and
 * one-bit cipher feedback modes and byte padding on top of single-block encryption. The S-box, its
 * inverse and the combined round tables are all computed at compile time from the GF(2^8)
 * arithmetic, so the only shared state is read-only. A caller first fills a key instance with
 * rijndael_makeKey and a cipher instance with rijndael_cipherInit, then passes both to the block
 * or padded functions. Those functions check that the key's direction fits the mode and call the
 * mode helpers, which run each 16-byte block through rijndael_encrypt or rijndael_decrypt. All
 * chaining state lives in locals of one call, and key copies and temporaries are wiped with
 * explicit_bzero.
 */
#include "AESCipher.h"

#include "SecureRandom.h"

#include <array>
#include <cstring>
#include <new>
#include <string.h>
#include <utility>

namespace teleskiff {
namespace {

using Table = std::array<std::uint32_t, 256>;
using ByteTable = std::array<std::uint8_t, 256>;
using Block = std::uint8_t[AESCipher::BlockBytes];

// Arithmetic in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1, from which every table is derived.
constexpr std::uint8_t timesX(std::uint8_t value) {
    // Doubling: shift left, and when the top bit falls out, XOR in the modulus's low byte; 0x57
    // becomes 0xae, and 0x80 becomes 0x1b.
    return static_cast<std::uint8_t>((value << 1) ^ ((value & 0x80) ? 0x1b : 0));
}

constexpr std::uint8_t multiply(std::uint8_t left, std::uint8_t right) {
    // Shift-and-add: each set bit of right adds left times x to that bit's power; multiply(3, 3)
    // gives product 3, then 3 ^ 6 = 5, that is (x+1)^2 = x^2+1.
    std::uint8_t product = 0;
    for (; right != 0; right >>= 1) {
        if (right & 1) product ^= left;
        left = timesX(left);
    }
    return product;
}

// x^254 is the multiplicative inverse (and 0 stays 0).
constexpr std::uint8_t inverse(std::uint8_t value) {
    std::uint8_t result = 1;
    std::uint8_t square = value;
    // Square-and-multiply over the exponent's bits, lowest first; nonzero elements form a group of
    // 255, so value^254 equals value^-1, while for 0 the square stays 0 and the first set bit
    // zeroes the result.
    for (int exponent = 254; exponent != 0; exponent >>= 1) {
        if (exponent & 1) result = multiply(result, square);
        square = multiply(square, square);
    }
    return result;
}

constexpr std::uint8_t rotateByte(std::uint8_t value, int count) {
    // count must lie in 1 to 7; the shift runs on an int, and the cast drops the bits pushed above
    // bit 7.
    return static_cast<std::uint8_t>((value << count) | (value >> (8 - count)));
}

constexpr ByteTable makeSubstitution() {
    ByteTable box{};
    for (int value = 0; value < 256; ++value) {
        const std::uint8_t inverted = inverse(static_cast<std::uint8_t>(value));
        // The affine step after inversion; since inverse(0) is 0, every rotation is 0 and box[0]
        // is just 0x63.
        box[value] = inverted ^ rotateByte(inverted, 1) ^ rotateByte(inverted, 2) ^
                     rotateByte(inverted, 3) ^ rotateByte(inverted, 4) ^ 0x63;
    }
    return box;
}

constexpr ByteTable substitution = makeSubstitution();

constexpr ByteTable makeInverseSubstitution() {
    ByteTable box{};
    // Inverts the permutation by writing each value at the slot the S-box sends it to; each slot
    // is written once because the S-box is a bijection.
    for (int value = 0; value < 256; ++value) box[substitution[value]] = static_cast<std::uint8_t>(value);
    return box;
}

constexpr ByteTable inverseSubstitution = makeInverseSubstitution();

constexpr std::uint32_t column(std::uint8_t row0, std::uint8_t row1, std::uint8_t row2, std::uint8_t row3) {
    // Row 0 goes to the most significant byte; byteOf and storeColumn read it back in the same
    // order.
    return (std::uint32_t{row0} << 24) | (std::uint32_t{row1} << 16) | (std::uint32_t{row2} << 8) | row3;
}

constexpr std::uint32_t rotateRight(std::uint32_t value, int count) {
    // The count-0 case avoids shifting a 32-bit value by 32, which is undefined.
    return count == 0 ? value : (value >> count) | (value << (32 - count));
}

// Table k is table 0 rotated right by k bytes: the same column for the byte in row k.
constexpr std::array<Table, 4> rotations(const Table& first) {
    std::array<Table, 4> tables{};
    for (int rotation = 0; rotation < 4; ++rotation) {
        for (int value = 0; value < 256; ++value) tables[rotation][value] = rotateRight(first[value], 8 * rotation);
    }
    return tables;
}

// SubBytes then MixColumns' column (2, 1, 1, 3).
constexpr Table makeForwardRound() {
    Table table{};
    for (int value = 0; value < 256; ++value) {
        const std::uint8_t s = substitution[value];
        // Each entry is one S-box output times the MixColumns column, so XORing four lookups, one
        // per row from the rotated tables, gives a whole SubBytes-plus-MixColumns output column.
        table[value] = column(multiply(s, 2), s, s, multiply(s, 3));
    }
    return table;
}

// InvMixColumns' column (14, 9, 13, 11), after the inverse S-box or on its own.
constexpr Table makeInverseMixColumn(const ByteTable* box) {
    Table table{};
    for (int value = 0; value < 256; ++value) {
        // A null box gives plain InvMixColumns, which keySetupDec applies to round keys with no
        // S-box step.
        const std::uint8_t s = box ? (*box)[value] : static_cast<std::uint8_t>(value);
        table[value] = column(multiply(s, 14), multiply(s, 9), multiply(s, 13), multiply(s, 11));
    }
    return table;
}

constexpr std::array<Table, 4> forwardRound = rotations(makeForwardRound());
constexpr std::array<Table, 4> inverseRound = rotations(makeInverseMixColumn(&inverseSubstitution));
// Read only by keySetupDec.
constexpr std::array<Table, 4> inverseMixColumn = rotations(makeInverseMixColumn(nullptr));

constexpr std::array<std::uint32_t, 10> makeRoundConstants() {
    std::array<std::uint32_t, 10> constants{};
    std::uint8_t power = 1;
    for (auto& constant : constants) {
        // Powers of x in the top byte: 1, 2, 4 and so on to 0x80, then timesX reduces to 0x1b and
        // 0x36.
        constant = std::uint32_t{power} << 24;
        power = timesX(power);
    }
    return constants;
}

constexpr std::array<std::uint32_t, 10> roundConstants = makeRoundConstants();

std::uint8_t byteOf(std::uint32_t word, int row) {
    return static_cast<std::uint8_t>(word >> (24 - 8 * row));
}

std::uint32_t loadColumn(const std::uint8_t* bytes) {
    return column(bytes[0], bytes[1], bytes[2], bytes[3]);
}

void storeColumn(std::uint32_t word, std::uint8_t* bytes) {
    for (int row = 0; row < 4; ++row) bytes[row] = byteOf(word, row);
}

std::uint32_t substituteWord(std::uint32_t word) {
    return column(substitution[byteOf(word, 0)], substitution[byteOf(word, 1)], substitution[byteOf(word, 2)],
                  substitution[byteOf(word, 3)]);
}

// Key expansion of FIPS-197 section 5.2; gives the number of rounds.
std::int32_t keySetupEnc(std::uint32_t (&roundKeys)[AESCipher::RoundKeyWords], const std::uint8_t* cipherKey,
                         std::int32_t keyBits) {
    // For 128 bits: 4 key words and 10 rounds, filling 44 words; for 256 bits: 8 words and 14
    // rounds, filling 60, all of RoundKeyWords.
    const int keyWords = keyBits / 32;
    const int rounds = keyWords + 6;
    for (int word = 0; word < keyWords; ++word) roundKeys[word] = loadColumn(cipherKey + 4 * word);
    for (int word = keyWords; word < 4 * (rounds + 1); ++word) {
        std::uint32_t temporary = roundKeys[word - 1];
        // At the start of each key-length group: rotate the word left by one byte, substitute it
        // and XOR in the next round constant; the highest index used is 9, reached with 128-bit
        // keys.
        if (word % keyWords == 0) {
            temporary = substituteWord(rotateRight(temporary, 24)) ^ roundConstants[word / keyWords - 1];
        } else if (keyWords > 6 && word % keyWords == 4) {
            temporary = substituteWord(temporary);
        }
        roundKeys[word] = roundKeys[word - keyWords] ^ temporary;
    }
    return rounds;
}

// The equivalent inverse cipher's schedule (FIPS-197 section 5.3.5): round keys in reverse
// order, InvMixColumns applied to all but the first and the last.
void keySetupDec(std::uint32_t (&roundKeys)[AESCipher::RoundKeyWords], std::int32_t rounds) {
    // Swaps whole four-word round keys from both ends; with 10 rounds the pairs are (0, 40), (4,
    // 36) and so on until front meets back at 20.
    for (int front = 0, back = 4 * rounds; front < back; front += 4, back -= 4) {
        for (int word = 0; word < 4; ++word) std::swap(roundKeys[front + word], roundKeys[back + word]);
    }
    // Words 4 to 4 * rounds - 1 are the middle round keys; the first and last are left as they
    // are.
    for (int word = 4; word < 4 * rounds; ++word) {
        const std::uint32_t key = roundKeys[word];
        roundKeys[word] = inverseMixColumn[0][byteOf(key, 0)] ^ inverseMixColumn[1][byteOf(key, 1)] ^
                          inverseMixColumn[2][byteOf(key, 2)] ^ inverseMixColumn[3][byteOf(key, 3)];
    }
}

void xorBlock(const std::uint8_t* left, const std::uint8_t* right, std::uint8_t* result) {
    for (int index = 0; index < AESCipher::BlockBytes; ++index) result[index] = left[index] ^ right[index];
}

std::span<const std::uint8_t, AESCipher::BlockBytes> readBlock(const std::uint8_t* bytes) {
    // Fixed-extent span over the pointer; the caller must supply 16 readable bytes, as it must for
    // writeBlock.
    return std::span<const std::uint8_t, AESCipher::BlockBytes>(bytes, AESCipher::BlockBytes);
}

std::span<std::uint8_t, AESCipher::BlockBytes> writeBlock(std::uint8_t* bytes) {
    return std::span<std::uint8_t, AESCipher::BlockBytes>(bytes, AESCipher::BlockBytes);
}

void encryptBlock(const AESCipher::rijndael_key& key, const std::uint8_t* input, std::uint8_t* output) {
    AESCipher::rijndael_encrypt(readBlock(input), writeBlock(output), key.roundKeys, key.rounds);
}

void decryptBlock(const AESCipher::rijndael_key& key, const std::uint8_t* input, std::uint8_t* output) {
    AESCipher::rijndael_decrypt(readBlock(input), writeBlock(output), key.roundKeys, key.rounds);
}

void encryptECB(const AESCipher::rijndael_key& key, const std::uint8_t* input, int blocks, std::uint8_t* output) {
    // Each block is encrypted on its own, so ECB needs no chaining state.
    for (int block = 0; block < blocks; ++block) encryptBlock(key, input + 16 * block, output + 16 * block);
}

void decryptECB(const AESCipher::rijndael_key& key, const std::uint8_t* input, int blocks, std::uint8_t* output) {
    for (int block = 0; block < blocks; ++block) decryptBlock(key, input + 16 * block, output + 16 * block);
}

// Chains from 'previous' (the vector, or the output block before) and gives the last output block.
const std::uint8_t* encryptCBC(const AESCipher::rijndael_key& key, const std::uint8_t* previous,
                               const std::uint8_t* input, int blocks, std::uint8_t* output) {
    Block chained;
    for (int block = 0; block < blocks; ++block) {
        xorBlock(input + 16 * block, previous, chained);
        encryptBlock(key, chained, output + 16 * block);
        // previous now points into output, so the next block chains from the ciphertext just
        // written, and the returned pointer stays valid only as long as output does.
        previous = output + 16 * block;
    }
    // chained held plaintext mixed with the chain, so it is wiped before return.
    explicit_bzero(chained, sizeof chained);
    return previous;
}

// 'previous' holds the ciphertext block before the first and, on return, the last input block;
// copies keep this right when input and output are one buffer.
void decryptCBC(const AESCipher::rijndael_key& key, Block& previous, const std::uint8_t* input, int blocks,
                std::uint8_t* output) {
    Block ciphertext;
    Block decrypted;
    for (int block = 0; block < blocks; ++block) {
        // The ciphertext is copied before output is written, since output may be the input buffer
        // and previous needs the original bytes.
        std::memcpy(ciphertext, input + 16 * block, sizeof ciphertext);
        decryptBlock(key, ciphertext, decrypted);
        xorBlock(decrypted, previous, output + 16 * block);
        std::memcpy(previous, ciphertext, sizeof previous);
    }
    explicit_bzero(decrypted, sizeof decrypted);
}

void shiftInBit(Block& shiftRegister, int bit) {
    for (int index = 0; index < AESCipher::BlockBytes - 1; ++index) {
        // Shifts the whole register left one bit, each byte taking the next byte's top bit as its
        // new low bit.
        shiftRegister[index] = static_cast<std::uint8_t>((shiftRegister[index] << 1) | (shiftRegister[index + 1] >> 7));
    }
    // bit must be 0 or 1; it enters at the lowest bit of the last byte.
    shiftRegister[AESCipher::BlockBytes - 1] = static_cast<std::uint8_t>((shiftRegister[AESCipher::BlockBytes - 1] << 1) | bit);
}

// One-bit cipher feedback; the register takes in the ciphertext bit, which is the output bit
// when encrypting and the input bit when decrypting.
void runCFB1(const AESCipher::rijndael_key& key, const std::uint8_t* iv, const std::uint8_t* input, int blocks,
             std::uint8_t* output, bool encrypting) {
    Block shiftRegister;
    Block keystream;
    std::memcpy(shiftRegister, iv, sizeof shiftRegister);
    // Runs over 16 * blocks bytes, highest bit first, and encrypts the register once per bit,
    // which makes 128 block encryptions per 16 bytes.
    for (int index = 0; index < 16 * blocks; ++index) {
        const std::uint8_t inputByte = input[index];
        std::uint8_t outputByte = 0;
        for (int bit = 7; bit >= 0; --bit) {
            encryptBlock(key, shiftRegister, keystream);
            const int inputBit = (inputByte >> bit) & 1;
            // The keystream bit is the top bit of the first byte of the encrypted register.
            const int outputBit = inputBit ^ (keystream[0] >> 7);
            outputByte = static_cast<std::uint8_t>(outputByte | (outputBit << bit));
            shiftInBit(shiftRegister, encrypting ? outputBit : inputBit);
        }
        output[index] = outputByte;
    }
    explicit_bzero(shiftRegister, sizeof shiftRegister);
    explicit_bzero(keystream, sizeof keystream);
}

// The padded last block: the input's remaining bytes, then p bytes of the value p.
void fillPaddedBlock(const std::uint8_t* remaining, int remainingBytes, Block& block) {
    // remainingBytes runs from 0 to 15, so padding is 1 to 16: 5 bytes left give 11 bytes of value
    // 11, and 0 left gives a whole block of 16s.
    const auto padding = static_cast<std::uint8_t>(AESCipher::BlockBytes - remainingBytes);
    std::memcpy(block, remaining, static_cast<std::size_t>(remainingBytes));
    std::memset(block + remainingBytes, padding, padding);
}

// The padding length, or 0 when the block's padding is not p bytes of the value p (1 to 16).
int paddingLength(const Block& block) {
    // For a last byte of 3, bytes 13 to 15 must all be 3; a 0 or anything above 16 is rejected at
    // once.
    const int padding = block[AESCipher::BlockBytes - 1];
    if (padding < 1 || padding > AESCipher::BlockBytes) return 0;
    for (int index = AESCipher::BlockBytes - padding; index < AESCipher::BlockBytes; ++index) {
        if (block[index] != padding) return 0;
    }
    return padding;
}

}  // namespace

AESCipher::rijndael_key::~rijndael_key() {
    // explicit_bzero is used so the wipe is not dropped as a store to memory about to be freed.
    explicit_bzero(keyBytes, sizeof keyBytes);
    explicit_bzero(roundKeys, sizeof roundKeys);
}

std::int32_t AESCipher::rijndael_makeKey(rijndael_key* key, int direction, std::int32_t keyBits,
                                         const std::uint8_t* keyMaterial) {
    // The mode and instance checks happen in the order documented in the header, and the direction
    // is recorded even when the length check then fails.
    if (!key) return NoKeyInstance;
    if (direction != DirectionEncrypt && direction != DirectionDecrypt) return BadDirection;
    key->direction = static_cast<std::uint8_t>(direction);
    if (keyBits != 128 && keyBits != 192 && keyBits != 256) return BadKeyLength;
    key->keyBits = keyBits;
    // Copies keyBits / 8 bytes into the 64-byte buffer; with a null pointer the schedule is
    // rebuilt from the bytes already held.
    if (keyMaterial) std::memcpy(key->keyBytes, keyMaterial, static_cast<std::size_t>(keyBits / 8));
    // The encryption schedule is always built first; a decryption schedule is derived from it in
    // place.
    key->rounds = keySetupEnc(key->roundKeys, key->keyBytes, keyBits);
    if (direction == DirectionDecrypt) keySetupDec(key->roundKeys, key->rounds);
    return Done;
}

std::int32_t AESCipher::rijndael_cipherInit(rijndael_cipher* cipher, int mode, const std::uint8_t* iv) {
    // The mode is checked before the instance, so a null cipher with a bad mode gives BadMode.
    if (mode != ModeECB && mode != ModeCBC && mode != ModeCFB1) return BadMode;
    if (!cipher) return BadCipherState;
    cipher->mode = static_cast<std::uint8_t>(mode);
    if (iv) {
        std::memcpy(cipher->iv, iv, sizeof cipher->iv);
    } else {
        std::memset(cipher->iv, 0, sizeof cipher->iv);
    }
    return Done;
}

std::int32_t AESCipher::rijndael_blockEncrypt(const rijndael_cipher* cipher, const rijndael_key* key,
                                              const std::uint8_t* input, std::int32_t inputBits,
                                              std::uint8_t* output) {
    if (!cipher || !key || key->direction == DirectionDecrypt) return BadCipherState;
    if (!input || !output || inputBits <= 0) return NothingToDo;
    // Bits beyond whole blocks are ignored: 300 bits give 2 blocks and a result of 256.
    const int blocks = inputBits / 128;
    switch (cipher->mode) {
    case ModeECB:
        encryptECB(*key, input, blocks, output);
        break;
    case ModeCBC:
        // The first block goes even when the length counts less than one block.
        encryptCBC(*key, cipher->iv, input, blocks > 0 ? blocks : 1, output);
        break;
    case ModeCFB1:
        runCFB1(*key, cipher->iv, input, blocks, output, true);
        break;
    default:
        return BadCipherState;
    }
    return 128 * blocks;
}

std::int32_t AESCipher::rijndael_blockDecrypt(const rijndael_cipher* cipher, const rijndael_key* key,
                                              const std::uint8_t* input, std::int32_t inputBits,
                                              std::uint8_t* output) {
    if (!cipher || !key) return BadCipherState;
    // ECB and CBC run the inverse cipher, while one-bit cipher feedback runs the forward cipher in
    // both directions.
    const bool needsDecryptionKey = cipher->mode == ModeECB || cipher->mode == ModeCBC;
    if (needsDecryptionKey && key->direction != DirectionDecrypt) return BadCipherState;
    if (cipher->mode == ModeCFB1 && key->direction != DirectionEncrypt) return BadCipherState;
    if (!input || !output || inputBits <= 0) return NothingToDo;
    const int blocks = inputBits / 128;
    switch (cipher->mode) {
    case ModeECB:
        decryptECB(*key, input, blocks, output);
        break;
    case ModeCBC: {
        // A local copy, since the cipher instance is const; the chain is dropped when the call
        // returns.
        Block previous;
        std::memcpy(previous, cipher->iv, sizeof previous);
        decryptCBC(*key, previous, input, blocks, output);
        break;
    }
    case ModeCFB1:
        runCFB1(*key, cipher->iv, input, blocks, output, false);
        break;
    default:
        return BadCipherState;
    }
    return 128 * blocks;
}

std::int32_t AESCipher::rijndael_padEncrypt(const rijndael_cipher* cipher, const rijndael_key* key,
                                            const std::uint8_t* input, std::int32_t inputBytes,
                                            std::uint8_t* output) {
    if (!cipher || !key || key->direction == DirectionDecrypt) return BadCipherState;
    if (!input || !output || inputBytes <= 0) return NothingToDo;
    const int blocks = inputBytes / BlockBytes;
    const int lastOffset = BlockBytes * blocks;
    Block last;
    // The trailing input bytes are copied before any output is written, so a call whose output is
    // its input buffer still pads the original bytes.
    fillPaddedBlock(input + lastOffset, inputBytes - lastOffset, last);
    switch (cipher->mode) {
    case ModeECB:
        encryptECB(*key, input, blocks, output);
        encryptBlock(*key, last, output + lastOffset);
        break;
    case ModeCBC: {
        const std::uint8_t* previous = encryptCBC(*key, cipher->iv, input, blocks, output);
        // Chains from the last whole ciphertext block, or from iv when there were no whole blocks.
        encryptCBC(*key, previous, last, 1, output + lastOffset);
        break;
    }
    default:
        // One-bit cipher feedback and any other mode are refused here, after the padded block was
        // built, so it is wiped first.
        explicit_bzero(last, sizeof last);
        return BadCipherState;
    }
    explicit_bzero(last, sizeof last);
    // 20 input bytes give 1 whole block, lastOffset 16 and 12 padding bytes, so the result is 32.
    return lastOffset + BlockBytes;
}

std::int32_t AESCipher::rijndael_padDecrypt(const rijndael_cipher* cipher, const rijndael_key* key,
                                            const std::uint8_t* input, std::int32_t inputBytes,
                                            std::uint8_t* output) {
    if (!cipher || !key || key->direction != DirectionDecrypt) return BadCipherState;
    if (!input || !output || inputBytes <= 0) return NothingToDo;
    if (inputBytes % BlockBytes != 0) return BadData;
    // For 32 input bytes, lastOffset is 16 and one whole block precedes the padded one.
    const int lastOffset = inputBytes - BlockBytes;
    const int wholeBlocks = lastOffset / BlockBytes;
    Block last;
    switch (cipher->mode) {
    case ModeECB:
        decryptECB(*key, input, wholeBlocks, output);
        // The last block is decrypted into a local, so bad padding leaves output from lastOffset
        // on untouched.
        decryptBlock(*key, input + lastOffset, last);
        break;
    case ModeCBC: {
        Block previous;
        std::memcpy(previous, cipher->iv, sizeof previous);
        decryptCBC(*key, previous, input, wholeBlocks, output);
        // previous now holds the last whole ciphertext block (or iv), which the padded block
        // chains from.
        decryptCBC(*key, previous, input + lastOffset, 1, last);
        break;
    }
    default:
        return BadCipherState;
    }
    const int padding = paddingLength(last);
    if (padding == 0) {
        explicit_bzero(last, sizeof last);
        return BadData;
    }
    // Copies the 16 - padding plaintext bytes; with padding 16 nothing is copied.
    std::memcpy(output + lastOffset, last, static_cast<std::size_t>(BlockBytes - padding));
    explicit_bzero(last, sizeof last);
    // 32 input bytes with padding 12 give 20.
    return inputBytes - padding;
}

void AESCipher::rijndael_encrypt(std::span<const std::uint8_t, BlockBytes> input,
                                 std::span<std::uint8_t, BlockBytes> output,
                                 std::span<const std::uint32_t, RoundKeyWords> roundKeys, std::int32_t rounds) {
    const std::uint32_t* key = roundKeys.data();
    std::uint32_t state[4];
    // Initial round-key addition, with each state word holding one column.
    for (int word = 0; word < 4; ++word) state[word] = loadColumn(input.data() + 4 * word) ^ key[word];
    // rounds - 1 full rounds, the key pointer moving four words each round and ending at round key
    // rounds.
    for (int round = 1; round < rounds; ++round) {
        key += 4;
        std::uint32_t next[4];
        for (int word = 0; word < 4; ++word) {
            // ShiftRows is folded into the indexes: row k of output column w comes from column w +
            // k.
            next[word] = forwardRound[0][byteOf(state[word], 0)] ^ forwardRound[1][byteOf(state[(word + 1) % 4], 1)] ^
                         forwardRound[2][byteOf(state[(word + 2) % 4], 2)] ^
                         forwardRound[3][byteOf(state[(word + 3) % 4], 3)] ^ key[word];
        }
        // The new columns go through next because each one reads four old columns; updating state
        // in place would mix rounds.
        std::memcpy(state, next, sizeof state);
    }
    key += 4;
    for (int word = 0; word < 4; ++word) {
        // The last round has no MixColumns, so it uses the bare S-box; state was read before
        // output is written, which lets input and output share a buffer.
        const std::uint32_t result =
            column(substitution[byteOf(state[word], 0)], substitution[byteOf(state[(word + 1) % 4], 1)],
                   substitution[byteOf(state[(word + 2) % 4], 2)], substitution[byteOf(state[(word + 3) % 4], 3)]) ^
            key[word];
        storeColumn(result, output.data() + 4 * word);
    }
}

void AESCipher::rijndael_decrypt(std::span<const std::uint8_t, BlockBytes> input,
                                 std::span<std::uint8_t, BlockBytes> output,
                                 std::span<const std::uint32_t, RoundKeyWords> roundKeys, std::int32_t rounds) {
    const std::uint32_t* key = roundKeys.data();
    std::uint32_t state[4];
    for (int word = 0; word < 4; ++word) state[word] = loadColumn(input.data() + 4 * word) ^ key[word];
    for (int round = 1; round < rounds; ++round) {
        key += 4;
        std::uint32_t next[4];
        for (int word = 0; word < 4; ++word) {
            // The inverse shift takes row k from column w - k, written as w + 4 - k.
            next[word] = inverseRound[0][byteOf(state[word], 0)] ^ inverseRound[1][byteOf(state[(word + 3) % 4], 1)] ^
                         inverseRound[2][byteOf(state[(word + 2) % 4], 2)] ^
                         inverseRound[3][byteOf(state[(word + 1) % 4], 3)] ^ key[word];
        }
        std::memcpy(state, next, sizeof state);
    }
    key += 4;
    for (int word = 0; word < 4; ++word) {
        // Final inverse round without InvMixColumns, ending with the last key of the equivalent
        // inverse schedule.
        const std::uint32_t result =
            column(inverseSubstitution[byteOf(state[word], 0)], inverseSubstitution[byteOf(state[(word + 3) % 4], 1)],
                   inverseSubstitution[byteOf(state[(word + 2) % 4], 2)],
                   inverseSubstitution[byteOf(state[(word + 1) % 4], 3)]) ^
            key[word];
        storeColumn(result, output.data() + 4 * word);
    }
}

std::unique_ptr<std::uint8_t[]> AESCipher::readRandomBytes(std::size_t count) {
    // nothrow new gives null instead of throwing, which this method turns into its null result.
    std::unique_ptr<std::uint8_t[]> buffer(new (std::nothrow) std::uint8_t[count]);
    if (!buffer || !SecureRandom::fill(std::span<std::uint8_t>(buffer.get(), count))) return nullptr;
    return buffer;
}

}  // namespace teleskiff
