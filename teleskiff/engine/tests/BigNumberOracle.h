/*
 * Gives the cipher tests a modular exponentiation computed by OpenSSL rather than by the code
 * under test.
 */
#pragma once

// OpenSSL's big numbers as the independent oracle for modular exponentiation.

#include <openssl/bn.h>

#include <cstdint>
#include <memory>

namespace ciphertest {

// Each BIGNUM and the context are freed by their unique_ptr deleters; the result is below modulus,
// so it fits the word BN_get_word returns.
inline std::uint64_t opensslPowerMod(std::uint64_t base, std::uint64_t exponent, std::uint64_t modulus) {
    using Number = std::unique_ptr<BIGNUM, decltype(&BN_free)>;
    Number baseNumber(BN_new(), BN_free);
    Number exponentNumber(BN_new(), BN_free);
    Number modulusNumber(BN_new(), BN_free);
    Number result(BN_new(), BN_free);
    std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), BN_CTX_free);
    BN_set_word(baseNumber.get(), base);
    BN_set_word(exponentNumber.get(), exponent);
    BN_set_word(modulusNumber.get(), modulus);
    BN_mod_exp(result.get(), baseNumber.get(), exponentNumber.get(), modulusNumber.get(), context.get());
    return BN_get_word(result.get());
}

}  // namespace ciphertest
