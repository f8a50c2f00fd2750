/*
 * Carries out a Diffie-Hellman agreement in which every value stays below maxNum (2^31).
 * makeInterKey draws a private key and returns generator^key mod modulus. makeSharedKey then
 * raises the peer's value to that same key, so it must come after makeInterKey. Generator and
 * modulus come from the constructor or from makeKeyPair's random primes. All arithmetic runs
 * through powerMod and all randomness through randomBelow.
 */
#include "DH.h"

#include "SecureRandom.h"

#include <string.h>
#include <utility>

namespace teleskiff {
namespace {

constexpr unsigned primeTestRounds = 25;
constexpr unsigned maxFailedCandidates = 100;

}  // namespace

DH::Except::Except(const char* message) {
    // A null message leaves message_ empty, so message() returns null rather than an empty string.
    if (message) message_ = message;
}

const char* DH::Except::message() const {
    return message_ ? message_->c_str() : nullptr;
}

DH::DH(std::uint64_t generator, std::uint64_t modulus) {
    if (generator > maxNum_ || modulus > maxNum_) throw Except(InputExceedsMaxNum);
    if (generator > modulus) throw Except(GeneratorLargerThanModulus);
    if (modulus == 0) throw Except(ModulusIsZero);
    generator_ = generator;
    modulus_ = modulus;
}

DH::~DH() {
    explicit_bzero(&generator_, sizeof generator_);
    explicit_bzero(&modulus_, sizeof modulus_);
    explicit_bzero(&privateKey_, sizeof privateKey_);
    explicit_bzero(&interKey_, sizeof interKey_);
    explicit_bzero(&sharedKey_, sizeof sharedKey_);
}

void DH::requireUsableModulus() const {
    // A default-constructed DH keeps modulus 0 until makeKeyPair runs, so this stops key making
    // before any arithmetic is done.
    if (modulus_ == 0) throw Except(ModulusIsZero);
}

std::uint64_t DH::makeInterKey() {
    requireUsableModulus();
    // Each call replaces the private key, and makeSharedKey uses whichever key was drawn last.
    privateKey_ = randomBelow(maxNum_);
    interKey_ = powerMod(generator_, privateKey_, modulus_);
    return interKey_;
}

std::uint64_t DH::makeSharedKey(std::uint64_t serverInterKey) {
    if (serverInterKey >= maxNum_) throw Except(InterKeyLargerThanMaxNum);
    requireUsableModulus();
    sharedKey_ = powerMod(serverInterKey, privateKey_, modulus_);
    return sharedKey_;
}

void DH::makeKeyPair() {
    generator_ = findRandomPrime();
    modulus_ = findRandomPrime();
    // Keeps the rule that the two-value constructor enforces, generator not above modulus; two
    // equal primes are kept as drawn.
    if (generator_ > modulus_) std::swap(generator_, modulus_);
}

std::uint64_t DH::findRandomPrime() const {
    for (;;) {
        const std::uint64_t prime = findPrimeFrom(randomBelow(maxNum_));
        if (prime != 0) return prime;
    }
}

std::uint64_t DH::findPrimeFrom(std::uint64_t start) const {
    // An even start becomes the next odd number, so 24 gives 25; a start below 2^31 cannot
    // overflow here.
    std::uint64_t candidate = start % 2 == 0 ? start + 1 : start;
    for (unsigned failed = 0;;) {
        // A candidate at or above maxNum ends the search, whether or not it is prime.
        if (candidate >= maxNum_) return 0;
        // Numbers 1 to 3 fail here and count against the limit. From 25, the candidate 25 fails,
        // 27 is skipped and 29 is returned.
        if (candidate >= 4 && isProbablePrime(candidate, primeTestRounds)) return candidate;
        if (++failed >= maxFailedCandidates) return 0;
        // Odd numbers only, and none divisible by 3 after the start.
        candidate += (candidate + 2) % 3 == 0 ? 4 : 2;
    }
}

bool DH::isProbablePrime(std::uint64_t number, unsigned rounds) {
    if (number < 4) return number == 2 || number == 3;
    for (unsigned round = 0; round < rounds; ++round) {
        // Bases lie in [2, number-2]; for 5, randomBelow(2) gives base 2 or 3.
        const std::uint64_t base = 2 + randomBelow(number - 3);
        if (powerMod(base, number - 1, number) != 1) return false;
    }
    return true;
}

std::uint64_t DH::powerMod(std::uint64_t base, std::uint64_t exponent, std::uint64_t modulus) {
    if (modulus == 0) throw Except(ModulusIsZero);
    // 128-bit products keep every modulus exact, not only those below 2^32.
    using Wide = unsigned __int128;
    std::uint64_t result = 1;
    // Left-to-right square-and-multiply over all 64 exponent bits, where leading zero bits only
    // square 1. For 3^5 mod 7, the bits 101 give 3, then 2, then 4*3 mod 7 = 5.
    for (int bit = 63; bit >= 0; --bit) {
        result = static_cast<std::uint64_t>(Wide{result} * result % modulus);
        if ((exponent >> bit) & 1) result = static_cast<std::uint64_t>(Wide{result} * base % modulus);
    }
    return result;
}

std::uint64_t DH::randomBelow(std::uint64_t limit) {
    if (limit == 0) return 0;
    // Draws below the largest multiple of the limit that fits, so every remainder is equally likely.
    const std::uint64_t unevenTail = (0 - limit) % limit;
    std::uint64_t drawn = 0;
    do {
        std::uint8_t bytes[8];
        if (!SecureRandom::fill(bytes)) throw Except(RandomSourceFailed);
        drawn = loadBigEndian(bytes);
        explicit_bzero(bytes, sizeof bytes);
    } while (drawn < unevenTail);
    return drawn % limit;
}

void DH::storeBigEndian(std::uint64_t value, std::span<std::uint8_t, 8> bytes) {
    for (int index = 7; index >= 0; --index) {
        bytes[index] = static_cast<std::uint8_t>(value);
        value >>= 8;
    }
}

std::uint64_t DH::loadBigEndian(std::span<const std::uint8_t, 8> bytes) {
    std::uint64_t value = 0;
    for (std::uint8_t byte : bytes) value = (value << 8) | byte;
    return value;
}

int DH::halvingCount(std::int64_t number) {
    int count = 0;
    // Gives floor(log2) for positive numbers, so 9 gives 3 (9, 4, 2, 1); any number below 2 gives
    // 0.
    for (; number >= 2; number /= 2) ++count;
    return count;
}

}  // namespace teleskiff
