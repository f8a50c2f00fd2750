/*
 * Implements DES for VNC authentication with a precomputed layout: the key schedule stores each
 * round key as two words of 6-bit groups, and eight 64-entry tables fold each S-box together with
 * permutation P. desSetKey builds the schedule from the key bits, in reverse round order for
 * decryption; desEncryptBlock then runs the initial permutation, sixteen Feistel rounds through
 * those tables and the final permutation. encryptBytesDESCBC chains blocks on top of it, and the
 * schedule can be saved and restored as words. Key material in temporaries and in the schedule is
 * wiped with explicit_bzero.
 */
#include "DESCipher.h"

#include <cstddef>
#include <stdexcept>
#include <string.h>

namespace teleskiff {
namespace {

// FIPS 46 tables, unchanged; bit numbers count from 1 at the most significant end.
constexpr std::uint8_t permutedChoice1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4};

constexpr std::uint8_t permutedChoice2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,
    26, 8,  16, 7,  27, 20, 13, 2,  41, 52, 31, 37, 47, 55, 30, 40,
    51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32};

// Running totals of the per-round left rotations 1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1.
constexpr std::uint8_t cumulativeRotations[16] = {1,  2,  4,  6,  8,  10, 12, 14,
                                                  15, 17, 19, 21, 23, 25, 27, 28};

constexpr std::uint8_t permutationP[32] = {16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23,
                                           26, 5, 18, 31, 10, 2,  8,  24, 14, 32, 27,
                                           3,  9, 19, 13, 30, 6,  22, 11, 4,  25};

constexpr std::uint8_t substitutionBoxes[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8,  3,  10, 6,  12, 5,  9,  0, 7,  0, 15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5,  3,  8,  4,  1,  14, 8,  13, 6, 2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2,  4,  9,  1,  7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4,  9,  7, 2,  13, 12, 0, 5,  10, 3,  13, 4,  7,  15, 2,
     8,  14, 12, 0,  1,  10, 6,  9,  11, 5, 0,  14, 7,  11, 10, 4, 13, 1,  5,  8,  12, 6,
     9,  3,  2,  15, 13, 8,  10, 1,  3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7,  11, 4,  2,  8,  13, 7,  0,  9,  3,  4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6,  4,  9,  8,  15, 3,  0,  11, 1,  2,  12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7,  4,  15, 14, 3,  11, 5,  2,  12},
    {7,  13, 14, 3,  0,  6,  9,  10, 1,  2, 8,  5,  11, 12, 4,  15, 13, 8,  11, 5,  6,  15,
     0,  3,  4,  7,  2,  12, 1,  10, 14, 9, 10, 6,  9,  0,  12, 11, 7,  13, 15, 1,  3,  14,
     5,  2,  8,  4,  3,  15, 0,  6,  10, 1, 13, 8,  9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4,  1,  7,  10, 11, 6, 8,  5,  3,  15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5,  0,  15, 10, 3,  9, 8,  6,  4,  2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0,  14, 11, 8,  12, 7, 1,  14, 2,  13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6,  8, 0,  13, 3,  4,  14, 7,  5,  11, 10, 15, 4,  2,  7,  12,
     9,  5,  6,  1,  13, 14, 0,  11, 3, 8,  9,  14, 15, 5,  2,  8,  12, 3,  7,  0,  4,  10,
     1,  13, 11, 6,  4,  3,  2,  12, 9, 5,  15, 10, 11, 14, 1,  7,  6,  0,  8,  13},
    {4,  11, 2,  14, 15, 0,  8,  13, 3,  12, 9,  7,  5,  10, 6,  1,  13, 0,  11, 7,  4,  9,
     1,  10, 14, 3,  5,  12, 2,  15, 8,  6,  1,  4,  11, 13, 12, 3,  7,  14, 10, 15, 6,  8,
     0,  5,  9,  2,  6,  11, 13, 8,  1,  4,  10, 7,  9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2,  8, 4,  6,  15, 11, 1,  10, 9,  3,  14, 5,  0,  12, 7,  1,  15, 13, 8,  10, 3,
     7,  4,  12, 5, 6,  11, 0,  14, 9,  2,  7,  11, 4,  1,  9,  12, 14, 2,  0,  6,  10, 13,
     15, 3,  5,  8, 2,  1,  14, 7,  4,  10, 8,  13, 15, 12, 9,  0,  3,  5,  6,  11}};

// Only used with counts 1 and 4.
constexpr std::uint32_t rotateLeft(std::uint32_t value, int count) {
    return (value << count) | (value >> (32 - count));
}

constexpr std::uint32_t rotateRight(std::uint32_t value, int count) {
    return (value >> count) | (value << (32 - count));
}

// The rounds keep each half rotated left by one bit; then the expansion's eight 6-bit groups
// lie whole at bits 29-24, 21-16, 13-8, 5-0 of the half rotated right by four (odd groups) or
// of the half itself (even groups). So a table entry is P applied to one S-box's output, in
// that same rotated layout, indexed by the S-box's 6 input bits.
using SubstitutionTable = std::array<std::uint32_t, 64>;

constexpr std::uint32_t permuteP(std::uint32_t value) {
    std::uint32_t permuted = 0;
    for (int bit = 0; bit < 32; ++bit) {
        // Output bit `bit`, counted from the most significant end, takes input bit
        // permutationP[bit]; e.g. an entry of 16 tests mask 0x80000000 >> 15 = 0x00010000.
        if (value & (0x80000000u >> (permutationP[bit] - 1))) permuted |= 0x80000000u >> bit;
    }
    return permuted;
}

constexpr SubstitutionTable makeSubstitutionTable(int box) {
    SubstitutionTable table{};
    for (std::uint32_t input = 0; input < 64; ++input) {
        // The outer two of the six input bits give the row and the middle four the column: input
        // 33 (100001) gives row 3, column 0.
        const std::uint32_t row = ((input >> 4) & 2) | (input & 1);
        const std::uint32_t column = (input >> 1) & 0xf;
        const std::uint32_t output = substitutionBoxes[box][row * 16 + column];
        // The 4-bit output is placed where box `box` sits in the 32-bit result (box 0 at bits
        // 31-28, box 7 at bits 3-0), permuted by P, then rotated left by one to match the halves'
        // layout during the rounds.
        table[input] = rotateLeft(permuteP(output << (28 - 4 * box)), 1);
    }
    return table;
}

// All eight tables are built at compile time, since every builder is constexpr.
constexpr std::array<SubstitutionTable, 8> substitutionTables = {
    makeSubstitutionTable(0), makeSubstitutionTable(1), makeSubstitutionTable(2),
    makeSubstitutionTable(3), makeSubstitutionTable(4), makeSubstitutionTable(5),
    makeSubstitutionTable(6), makeSubstitutionTable(7)};

// Bit j (1 to 8, FIPS numbering) of a key byte is the bit of value 1 << (j - 1).
bool keyBit(std::span<const std::uint8_t, 8> key, int fipsBit) {
    const int index = fipsBit - 1;
    // E.g. FIPS bit 1 is bit 0 of key[0], FIPS bit 57 is bit 0 of key[7].
    return (key[index / 8] >> (index % 8)) & 1;
}

// The 48 round-key bits after rotating both 28-bit halves of the permuted-choice-1 bits.
void roundKeyBits(const bool (&choice1)[56], int rotation, bool (&roundKey)[48]) {
    bool rotated[56];
    for (int bit = 0; bit < 28; ++bit) {
        // Each 28-bit half rotates on its own, wrapping modulo 28; a rotation of 28 gives the
        // halves unchanged.
        rotated[bit] = choice1[(bit + rotation) % 28];
        rotated[28 + bit] = choice1[28 + (bit + rotation) % 28];
    }
    for (int bit = 0; bit < 48; ++bit) roundKey[bit] = rotated[permutedChoice2[bit] - 1];
    // explicit_bzero is used because a plain memset of memory about to go out of scope can be
    // dropped as a dead store.
    explicit_bzero(rotated, sizeof rotated);
}

std::uint32_t sixBitGroup(const bool (&roundKey)[48], int group) {
    std::uint32_t value = 0;
    // Group `group` is round-key bits 6·group to 6·group+5, the first of them becoming the most
    // significant.
    for (int bit = 0; bit < 6; ++bit) value = (value << 1) | (roundKey[group * 6 + bit] ? 1u : 0u);
    return value;
}

std::uint32_t loadBigEndian(std::span<const std::uint8_t, 8> block, std::size_t offset) {
    return (std::uint32_t{block[offset]} << 24) | (std::uint32_t{block[offset + 1]} << 16) |
           (std::uint32_t{block[offset + 2]} << 8) | block[offset + 3];
}

void storeBigEndian(std::uint32_t value, std::span<std::uint8_t, 8> block, std::size_t offset) {
    block[offset] = static_cast<std::uint8_t>(value >> 24);
    block[offset + 1] = static_cast<std::uint8_t>(value >> 16);
    block[offset + 2] = static_cast<std::uint8_t>(value >> 8);
    block[offset + 3] = static_cast<std::uint8_t>(value);
}

// Moves the bits selected by mask from 'from' (shifted down by shift) to 'to' and back.
void exchangeBits(std::uint32_t& from, std::uint32_t& to, int shift, std::uint32_t mask) {
    // With shift 4 and mask 0x0f0f0f0f, the high nibble of each byte of from trades places with
    // the low nibble of the same byte of to.
    const std::uint32_t difference = ((from >> shift) ^ to) & mask;
    to ^= difference;
    from ^= difference << shift;
}

// Initial permutation, leaving both halves rotated left by one bit for the rounds.
void initialPermutation(std::uint32_t& left, std::uint32_t& right) {
    exchangeBits(left, right, 4, 0x0f0f0f0fu);
    exchangeBits(left, right, 16, 0x0000ffffu);
    exchangeBits(right, left, 2, 0x33333333u);
    exchangeBits(right, left, 8, 0x00ff00ffu);
    // The rotations keep the halves in the layout the substitution tables were built for.
    right = rotateLeft(right, 1);
    exchangeBits(left, right, 0, 0xaaaaaaaau);
    left = rotateLeft(left, 1);
}

// Inverse of initialPermutation for the halves as the rounds leave them: the output's first
// word, the last round's right half, ends up in right.
void finalPermutation(std::uint32_t& left, std::uint32_t& right) {
    // Undoes initialPermutation step by step in reverse order, with the exchanges' roles matching
    // so each swap cancels.
    right = rotateRight(right, 1);
    exchangeBits(left, right, 0, 0xaaaaaaaau);
    left = rotateRight(left, 1);
    exchangeBits(left, right, 8, 0x00ff00ffu);
    exchangeBits(left, right, 2, 0x33333333u);
    exchangeBits(right, left, 16, 0x0000ffffu);
    exchangeBits(right, left, 4, 0x0f0f0f0fu);
}

std::uint32_t feistel(std::uint32_t half, std::uint32_t oddGroupsKey, std::uint32_t evenGroupsKey) {
    // Rotating right by four brings groups 1, 3, 5, 7 of the expansion into the same four
    // byte-aligned slots as groups 2, 4, 6, 8 in the unrotated half.
    const std::uint32_t odd = rotateRight(half, 4) ^ oddGroupsKey;
    const std::uint32_t even = half ^ evenGroupsKey;
    // Each table's entries occupy only its own box's output bits after P, so OR combines the eight
    // lookups without overlap.
    return substitutionTables[0][(odd >> 24) & 0x3f] | substitutionTables[2][(odd >> 16) & 0x3f] |
           substitutionTables[4][(odd >> 8) & 0x3f] | substitutionTables[6][odd & 0x3f] |
           substitutionTables[1][(even >> 24) & 0x3f] | substitutionTables[3][(even >> 16) & 0x3f] |
           substitutionTables[5][(even >> 8) & 0x3f] | substitutionTables[7][even & 0x3f];
}

}  // namespace

DESCipher::~DESCipher() {
    // The schedule lets anyone rebuild the key's use, so it is wiped before the memory is freed.
    explicit_bzero(schedule_.data(), sizeof schedule_);
}

void DESCipher::desSetKey(std::span<const std::uint8_t, 8> key, int direction) {
    bool choice1[56];
    for (int bit = 0; bit < 56; ++bit) choice1[bit] = keyBit(key, permutedChoice1[bit]);

    bool roundKey[48];
    for (int round = 0; round < 16; ++round) {
        roundKeyBits(choice1, cumulativeRotations[round], roundKey);
        // Decryption runs the same rounds with the round keys in reverse, so round 0's key goes to
        // slot 15.
        const int slot = direction == Decrypt ? 15 - round : round;
        // Groups 1, 3, 5, 7 go into the first word and 2, 4, 6, 8 into the second, each in its own
        // byte at bits 29-24, 21-16, 13-8, 5-0.
        schedule_[2 * slot] = (sixBitGroup(roundKey, 0) << 24) | (sixBitGroup(roundKey, 2) << 16) |
                              (sixBitGroup(roundKey, 4) << 8) | sixBitGroup(roundKey, 6);
        schedule_[2 * slot + 1] = (sixBitGroup(roundKey, 1) << 24) | (sixBitGroup(roundKey, 3) << 16) |
                                  (sixBitGroup(roundKey, 5) << 8) | sixBitGroup(roundKey, 7);
    }
    explicit_bzero(choice1, sizeof choice1);
    explicit_bzero(roundKey, sizeof roundKey);
}

void DESCipher::desEncryptBlock(std::span<const std::uint8_t, 8> input,
                                std::span<std::uint8_t, 8> output) const {
    std::uint32_t left = loadBigEndian(input, 0);
    std::uint32_t right = loadBigEndian(input, 4);
    initialPermutation(left, right);
    // Each pass runs two rounds, the second with the halves' roles swapped, so no swap of halves
    // is needed between rounds and none follows the last.
    for (int round = 0; round < 16; round += 2) {
        left ^= feistel(right, schedule_[2 * round], schedule_[2 * round + 1]);
        right ^= feistel(left, schedule_[2 * round + 2], schedule_[2 * round + 3]);
    }
    finalPermutation(left, right);
    // The last round leaves the output's first word in right, so it is stored first.
    storeBigEndian(right, output, 0);
    storeBigEndian(left, output, 4);
}

void DESCipher::encryptBytesDESCBC(std::span<std::uint8_t> buffer, std::span<const std::uint8_t, 8> key) {
    // The check comes before desSetKey, so a rejected call leaves the schedule and the buffer
    // unchanged.
    if (buffer.size() % 8 != 0) throw std::invalid_argument("DES chaining needs whole 8-byte blocks");
    desSetKey(key, Encrypt);
    // The key's own bytes serve as the initial vector.
    std::span<const std::uint8_t, 8> previous = key;
    for (std::size_t offset = 0; offset < buffer.size(); offset += 8) {
        const std::span<std::uint8_t, 8> block = buffer.subspan(offset).first<8>();
        for (std::size_t index = 0; index < 8; ++index) block[index] ^= previous[index];
        desEncryptBlock(block, block);
        // previous now points at the ciphertext just written; later blocks lie further on, so it
        // stays intact until the next XOR reads it.
        previous = block;
    }
}

void DESCipher::desSaveKeySchedule(KeySchedule& words) const {
    // The words carry the round order too, so a restored schedule encrypts or decrypts as the
    // saved one did.
    words = schedule_;
}

void DESCipher::desLoadKeySchedule(const KeySchedule& words) {
    schedule_ = words;
}

}  // namespace teleskiff
