#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace teleskiff {

// Diffie-Hellman on numbers below 2^31, in unsigned 64-bit arithmetic: the key agreement of the
// MS-Logon exchange. An instance belongs to the connection thread that made it and wipes its
// values when it goes. Refusals are raised as DH::Except.
class DH {
public:
    // Raised by value. Deliberately no std::exception base: the handshake catches it by name
    // and turns it into a connection failure with the message as reason.
    class Except {
    public:
        Except() = default;
        explicit Except(const char* message);
        virtual ~Except() = default;
        // Null when made without a message.
        const char* message() const;

    private:
        std::optional<std::string> message_;
    };

    static constexpr std::uint64_t MaxNum = std::uint64_t{1} << 31;
    static constexpr const char* InputExceedsMaxNum = "Input exceeds maxNum";
    static constexpr const char* GeneratorLargerThanModulus = "Generator is larger than modulus";
    static constexpr const char* InterKeyLargerThanMaxNum = "interKey larger than maxNum";
    // A modulus of 0 cannot reduce anything; it is refused before any arithmetic.
    static constexpr const char* ModulusIsZero = "Modulus is zero";
    static constexpr const char* RandomSourceFailed = "Random source failed";

    // Sets maxNum only; makeKeyPair can then choose generator and modulus.
    DH() = default;
    // Checks, in order: either value above maxNum, generator above modulus, modulus 0.
    // Values equal to maxNum pass.
    DH(std::uint64_t generator, std::uint64_t modulus);
    DH(const DH&) = delete;
    DH& operator=(const DH&) = delete;
    // Overwrites every value but maxNum with zero.
    ~DH();

    // A fresh private key below maxNum; gives generator^privateKey mod modulus.
    std::uint64_t makeInterKey();
    // Gives serverInterKey^privateKey mod modulus; refuses a value not below maxNum.
    std::uint64_t makeSharedKey(std::uint64_t serverInterKey);

    // Two random primes below maxNum, the smaller as generator.
    void makeKeyPair();
    // A prime below maxNum from a random start; searches again until it finds one.
    std::uint64_t findRandomPrime() const;
    // The first probable prime from start on (made odd), or 0 once 100 candidates have failed
    // or the search reaches maxNum. Candidates below 4 are passed over as failures.
    std::uint64_t findPrimeFrom(std::uint64_t start) const;

    // Fermat test with 'rounds' random bases; exact for numbers below 4.
    static bool isProbablePrime(std::uint64_t number, unsigned rounds);
    // base^exponent mod modulus, for any 64-bit values; modulus 0 raises ModulusIsZero.
    static std::uint64_t powerMod(std::uint64_t base, std::uint64_t exponent, std::uint64_t modulus);
    // Uniform in [0, limit) from the system's cryptographic random source; 0 for a limit of 0.
    static std::uint64_t randomBelow(std::uint64_t limit);
    static void storeBigEndian(std::uint64_t value, std::span<std::uint8_t, 8> bytes);
    static std::uint64_t loadBigEndian(std::span<const std::uint8_t, 8> bytes);
    // How often the number can be halved (toward zero) before it falls below 2.
    static int halvingCount(std::int64_t number);

    std::uint64_t generator() const { return generator_; }
    std::uint64_t modulus() const { return modulus_; }
    std::uint64_t interKey() const { return interKey_; }
    std::uint64_t sharedKey() const { return sharedKey_; }
    std::uint64_t maxNum() const { return maxNum_; }

private:
    void requireUsableModulus() const;
    std::uint64_t searchPrime(std::uint64_t start, bool restartWhenNoneFound) const;

    std::uint64_t generator_ = 0;
    std::uint64_t modulus_ = 0;
    std::uint64_t privateKey_ = 0;
    std::uint64_t interKey_ = 0;
    std::uint64_t sharedKey_ = 0;
    std::uint64_t maxNum_ = MaxNum;
};

}  // namespace teleskiff
