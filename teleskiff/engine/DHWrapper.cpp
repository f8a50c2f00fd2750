/*
 * Runs the client's key agreement in the constructor on a local DH, which is destroyed, and its
 * values wiped, whether the constructor returns or throws.
 */
#include "DHWrapper.h"

#include "DH.h"

#include <string.h>

namespace teleskiff {

DHWrapper::DHWrapper(std::uint64_t generator, std::uint64_t modulus, std::uint64_t challenge) {
    DH exchange(generator, modulus);
    interkey_ = exchange.makeInterKey();
    encryptionkey_ = exchange.makeSharedKey(challenge);
}

DHWrapper::~DHWrapper() {
    explicit_bzero(&interkey_, sizeof interkey_);
    explicit_bzero(&encryptionkey_, sizeof encryptionkey_);
}

}  // namespace teleskiff
