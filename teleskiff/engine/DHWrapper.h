#pragma once

#include <cstdint>

namespace teleskiff {

// The client's side of the MS-Logon key agreement, made in one step from the server's
// generator, modulus and intermediate value. A DH::Except raised on the way (values above
// 2^31, a generator above the modulus, a modulus of 0) leaves the constructor; the
// arithmetic's own values are wiped either way. Wipes its two values when it goes.
class DHWrapper {
public:
    // Builds the DH, makes the client's intermediate value and the shared key, destroys the DH.
    DHWrapper(std::uint64_t generator, std::uint64_t modulus, std::uint64_t challenge);
    DHWrapper(const DHWrapper&) = delete;
    DHWrapper& operator=(const DHWrapper&) = delete;
    ~DHWrapper();

    // The client's intermediate value, for the server.
    std::uint64_t interkey() const { return interkey_; }
    // The agreed key.
    std::uint64_t encryptionkey() const { return encryptionkey_; }

private:
    std::uint64_t interkey_ = 0;
    std::uint64_t encryptionkey_ = 0;
};

}  // namespace teleskiff
