#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace teleskiff {

// Single-block DES with the key bit order of the RFB protocol's VNC authentication: the bit
// that standard DES takes from the most significant end of a key byte is taken from the least
// significant end, so this equals standard DES under a key whose every byte is bit-reversed.
// Blocks use the standard's byte and bit order.
//
// Each instance owns its key schedule, so handshakes on different connection threads each use
// their own cipher and never see another's key. One instance is not for use from two threads.
class DESCipher {
public:
    static constexpr int Encrypt = 0;
    static constexpr int Decrypt = 1;
    // Sixteen round keys, two words each: groups 1, 3, 5, 7 of the round key's eight 6-bit
    // groups in the first word and 2, 4, 6, 8 in the second, at bits 29-24, 21-16, 13-8, 5-0.
    using KeySchedule = std::array<std::uint32_t, 32>;

    DESCipher() = default;
    DESCipher(const DESCipher&) = delete;
    DESCipher& operator=(const DESCipher&) = delete;
    ~DESCipher();

    // Replaces the schedule. Direction Decrypt (1) builds it for decryption; any other value
    // for encryption.
    void desSetKey(std::span<const std::uint8_t, 8> key, int direction);
    // Encrypts or decrypts, as the last desSetKey chose. Input and output may be one buffer.
    void desEncryptBlock(std::span<const std::uint8_t, 8> input, std::span<std::uint8_t, 8> output) const;
    // Sets the key for encryption, then encrypts the buffer in place in cipher-block chaining
    // with the key bytes themselves as the initial vector. Throws std::invalid_argument, before
    // touching anything, when the length is not a multiple of 8.
    void encryptBytesDESCBC(std::span<std::uint8_t> buffer, std::span<const std::uint8_t, 8> key);

    void desSaveKeySchedule(KeySchedule& words) const;
    void desLoadKeySchedule(const KeySchedule& words);

private:
    KeySchedule schedule_{};
};

}  // namespace teleskiff
