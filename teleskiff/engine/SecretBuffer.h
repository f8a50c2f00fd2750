#pragma once

#include <openssl/crypto.h>

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace teleskiff {

// Zero-filled bytes for keys, shared secrets and plaintext credentials: wiped when they go, on
// every path out of an exchange, so no secret outlives the handshake that needed it.
class SecretBuffer {
public:
    explicit SecretBuffer(std::size_t size) : bytes_(size, 0) {}
    ~SecretBuffer() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
    SecretBuffer(const SecretBuffer&) = delete;
    SecretBuffer& operator=(const SecretBuffer&) = delete;

    std::uint8_t* data() { return bytes_.data(); }
    const std::uint8_t* data() const { return bytes_.data(); }
    std::size_t size() const { return bytes_.size(); }
    std::span<std::uint8_t> bytes() { return bytes_; }

private:
    std::vector<std::uint8_t> bytes_;
};

}  // namespace teleskiff
