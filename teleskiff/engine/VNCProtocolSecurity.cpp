// The exchanges of the security types that need one: VNC authentication, Apple's Diffie-Hellman
// login and MS-Logon. Keys, shared secrets and plaintext credentials live in wiped buffers, and
// none of them is ever logged. Values from the server that would make the key agreement
// meaningless (or, for a modulus of 0, divide by zero) are refused before they are computed with.

#include "VNCProtocol.h"

#include "AESCipher.h"
#include "BigEndianCursor.h"
#include "DESCipher.h"
#include "DH.h"
#include "DHWrapper.h"
#include "FormattedText.h"
#include "QBXConnectionException.h"
#include "SecretBuffer.h"
#include "SecureRandom.h"

#include <openssl/bn.h>
#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace teleskiff {

using platform::plist::Dictionary;

namespace {

// Byte sizes of the wire fields: the VNC key buffer holds up to 15 password bytes plus a zero,
// though DES reads only its first 8; the Apple credentials are two 64-byte fields, 128 in all;
// MS-Logon sends a 256-byte user field and a 64-byte password field.
constexpr std::size_t vncPasswordBufferSize = 16;
constexpr std::size_t vncChallengeSize = 16;
constexpr std::size_t appleLongestKey = 64;
constexpr std::size_t appleFieldSize = 64;
constexpr std::size_t appleCredentialsSize = 2 * appleFieldSize;
constexpr std::size_t md5Size = 16;
constexpr std::size_t msLogonUserFieldSize = 256;
constexpr std::size_t msLogonPasswordFieldSize = 64;

using BigNumber = std::unique_ptr<BIGNUM, decltype(&BN_clear_free)>;
using BigNumberContext = std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;

// The helpers below fail by throwing a QBXConnectionException that carries the given reason.
[[noreturn]] void fail(const std::string& reason) {
    throw QBXConnectionException(reason);
}

// The answer's text for a field, without copying it: the handshake has completed the answer,
// so a missing field only shows up in a broken caller, and counts as empty.
std::string_view fieldOf(const Dictionary& answer, const char* key) {
    // The view points into the answer's own string, so it is valid only while the answer lives; a
    // value that is not a string also counts as empty.
    const auto entry = answer.find(key);
    if (entry == answer.end()) return {};
    const std::string* text = entry->second.asString();
    return text ? std::string_view(*text) : std::string_view();
}

// Copies at most field.size() - 1 bytes, so the field always ends with a zero byte.
void fillZeroTerminated(std::span<std::uint8_t> field, std::string_view text) {
    // For a 16-byte field a 20-byte text keeps only its first 15 bytes, copied as they are with no
    // change of encoding.
    const std::size_t length = std::min(text.size(), field.size() - 1);
    std::memcpy(field.data(), text.data(), length);
}

BigNumber newBigNumber() {
    // BN_clear_free wipes the number's memory before releasing it, so secrets held in a BigNumber
    // do not linger in freed memory.
    BigNumber number(BN_new(), &BN_clear_free);
    if (!number) fail("VNCClient start: BN_new failed");
    return number;
}

BigNumber bigNumberFrom(std::span<const std::uint8_t> bytes) {
    BigNumber number = newBigNumber();
    // The bytes are read as an unsigned big-endian number; leading zero bytes only make it
    // smaller.
    if (!BN_bin2bn(bytes.data(), static_cast<int>(bytes.size()), number.get())) fail("VNCClient start: BN_bin2bn failed");
    return number;
}

// base^exponent mod modulus, written big-endian and left-padded into `out`.
void modularPowerInto(const BIGNUM* base, const BIGNUM* exponent, const BIGNUM* modulus, std::span<std::uint8_t> out) {
    BigNumber result = newBigNumber();
    {
        BigNumberContext context(BN_CTX_new(), &BN_CTX_free);
        if (!context || !BN_mod_exp(result.get(), base, exponent, modulus, context.get()))
            fail("VNCClient start: BN_mod_exp1");
    }
    // The result is below the modulus, so it fits in as many bytes as the prime was sent with;
    // BN_bn2binpad then left-pads with zeros, so a 60-byte result in a 64-byte span gets 4 leading
    // zero bytes.
    if (static_cast<std::size_t>(BN_num_bytes(result.get())) > out.size()) fail("VNCClient start: dh key too long");
    BN_bn2binpad(result.get(), out.data(), static_cast<int>(out.size()));
}

// A prime below 2, a generator outside 2 .. prime - 1 or a server value outside 2 .. prime - 2
// leaves a secret that anyone can compute (or, for 0, nothing to reduce by).
void refuseDegenerateAppleValues(const BIGNUM* generator, const BIGNUM* prime, const BIGNUM* serverValue) {
    if (BN_is_zero(prime) || BN_is_one(prime)) fail("VNCClient start: dh modulus unusable");
    if (BN_cmp(generator, prime) >= 0 || BN_num_bits(generator) < 2) fail("VNCClient start: dh generator unusable");
    // largestUsable is prime - 2: for prime 23 a server value must lie in 2..21 and a generator in
    // 2..22, and BN_num_bits below 2 means a value of 0 or 1.
    BigNumber largestUsable = newBigNumber();
    if (!BN_copy(largestUsable.get(), prime) || !BN_sub_word(largestUsable.get(), 2))
        fail("VNCClient start: dh server value unusable");
    if (BN_num_bits(serverValue) < 2 || BN_cmp(serverValue, largestUsable.get()) > 0)
        fail("VNCClient start: dh server value unusable");
}

// The client's public value and the shared secret, each exactly as many bytes as the prime.
void agreeOnAppleSecret(std::uint16_t generatorWord, std::span<const std::uint8_t> primeBytes,
                        std::span<const std::uint8_t> serverValueBytes, std::span<std::uint8_t> clientValue,
                        std::span<std::uint8_t> sharedSecret) {
    BigNumber generator = newBigNumber();
    if (!BN_set_word(generator.get(), generatorWord)) fail("VNCClient start: BN_set_word failed");
    const BigNumber prime = bigNumberFrom(primeBytes);
    const BigNumber serverValue = bigNumberFrom(serverValueBytes);
    // The values are checked before any secret is made, so a refused server costs no random bytes.
    refuseDegenerateAppleValues(generator.get(), prime.get(), serverValue.get());

    // The private exponent has twice the prime's byte count: for a 64-byte key that is 128 random
    // bytes, a 1024-bit exponent.
    SecretBuffer exponentBytes(2 * primeBytes.size());
    if (!SecureRandom::fill(exponentBytes.bytes())) fail("VNCClient start: random source failed");
    const BigNumber exponent = bigNumberFrom(exponentBytes.bytes());
    // One exponent gives both results: generator^exponent is the value sent to the server,
    // serverValue^exponent is the shared secret the server can also compute.
    modularPowerInto(generator.get(), exponent.get(), prime.get(), clientValue);
    modularPowerInto(serverValue.get(), exponent.get(), prime.get(), sharedSecret);
}

void digestMD5(std::span<const std::uint8_t> input, std::span<std::uint8_t, md5Size> digest) {
    DigestContext context(EVP_MD_CTX_new(), &EVP_MD_CTX_free);
    if (!context || !EVP_DigestInit_ex(context.get(), EVP_md5(), nullptr))
        fail("VNCClient start: EVP_DigestInit failed");
    if (!EVP_DigestUpdate(context.get(), input.data(), input.size())) fail("VNCClient start: EVP_DigestUpdate failed");
    unsigned int length = 0;
    // The length is checked against 16, so a digest of another size fails instead of leaving part
    // of `digest` unwritten.
    if (!EVP_DigestFinal_ex(context.get(), digest.data(), &length) || length != md5Size)
        fail("VNCClient start: EVP_DigestFinal failed");
}

// The 128-byte user-and-password block under AES-128 in ECB mode, into `encrypted`.
void encryptAppleCredentials(const Dictionary& answer, std::span<const std::uint8_t, md5Size> key,
                             std::span<std::uint8_t, appleCredentialsSize> encrypted) {
    // The block is two 64-byte fields, username first and password in the last 64, each keeping at
    // most 63 text bytes.
    SecretBuffer credentials(appleCredentialsSize);
    fillZeroTerminated(credentials.bytes().first(appleFieldSize), fieldOf(answer, "Username"));
    fillZeroTerminated(credentials.bytes().last(appleFieldSize), fieldOf(answer, "Password"));
    AESCipher::rijndael_key aesKey;
    AESCipher::rijndael_cipher cipher;
    // The length is passed in bits, 128 * 8 = 1024, and the call must report all 1024 as
    // encrypted: eight 16-byte AES blocks, each under the MD5-derived key with no chaining.
    if (AESCipher::rijndael_makeKey(&aesKey, AESCipher::DirectionEncrypt, 128, key.data()) != AESCipher::Done ||
        AESCipher::rijndael_cipherInit(&cipher, AESCipher::ModeECB, nullptr) != AESCipher::Done ||
        AESCipher::rijndael_blockEncrypt(&cipher, &aesKey, credentials.data(), appleCredentialsSize * 8,
                                         encrypted.data()) != static_cast<std::int32_t>(appleCredentialsSize * 8))
        fail("VNCClient start: AES encryption failed");
}

std::string msLogonUserText(const Dictionary& answer) {
    const std::string_view domain = fieldOf(answer, "Domain");
    const std::string_view user = fieldOf(answer, "Username");
    // Without a domain only the user name is sent; otherwise domain and user are joined by the
    // backslashes the format string holds.
    if (domain.empty()) return std::string(user);
    return formattedText("%.*s\\\\%.*s", static_cast<int>(domain.size()), domain.data(), static_cast<int>(user.size()),
                         user.data());
}

// A generator or server value of 0 or 1 would make the agreed key public.
void refuseDegenerateMSLogonValues(std::uint64_t generator, std::uint64_t serverValue) {
    if (generator < 2) fail("VNCClient start: MS-Logon generator unusable");
    if (serverValue < 2) fail("VNCClient start: MS-Logon server value unusable");
}

}  // namespace

void VNCProtocol::authenticateWithVNCPassword(const Dictionary& answer) {
    // Only the first 8 bytes of this 16-byte key reach DES, so password bytes beyond the eighth do
    // not change the response.
    SecretBuffer key(vncPasswordBufferSize);
    fillZeroTerminated(key.bytes(), fieldOf(answer, "Password"));
    std::array<std::uint8_t, vncChallengeSize> challenge{};
    if (!readExactly(challenge.data(), vncChallengeSize)) failWithLabel("challenge read error");
    {
        DESCipher cipher;
        cipher.desSetKey(std::span<const std::uint8_t, 8>(key.data(), 8), DESCipher::Encrypt);
        // The 16-byte challenge is encrypted in place as two independent 8-byte blocks under the
        // same key, and the encrypted challenge itself is the response.
        const std::span<std::uint8_t, 8> first(challenge.data(), 8);
        const std::span<std::uint8_t, 8> second(challenge.data() + 8, 8);
        cipher.desEncryptBlock(first, first);
        cipher.desEncryptBlock(second, second);
    }
    if (!writeAll(challenge.data(), vncChallengeSize)) failWithLabel("response error");
    readSecurityResult();
}

void VNCProtocol::authenticateWithAppleDiffieHellman(std::int32_t, const Dictionary& answer) {
    std::uint8_t number[2];
    if (!readExactly(number, sizeof number)) failWithLabel("dhlittleprime");
    const std::uint16_t generator = BigEndianCursor(number).u16();
    if (!readExactly(number, sizeof number)) failWithLabel("dhkeylength");
    const std::uint16_t keyLength = BigEndianCursor(number).u16();
    // The length is capped at 64 before any read, since prime and serverValue are fixed 64-byte
    // arrays that keyLength bytes are read into.
    if (keyLength > appleLongestKey)
        fail(formattedText("VNCClient start: dh key length %u above %zu", keyLength, appleLongestKey));

    std::array<std::uint8_t, appleLongestKey> prime{};
    std::array<std::uint8_t, appleLongestKey> serverValue{};
    if (!readExactly(prime.data(), keyLength)) failWithLabel("dhprimeone");
    if (!readExactly(serverValue.data(), keyLength)) failWithLabel("dhprimetwo");
    // No byte of exponent makes a public value of 1, which fits in no byte of key.
    if (keyLength == 0) fail("VNCClient start: dh key too long");

    // The response is the 128 encrypted credential bytes followed by the client's public value of
    // keyLength bytes, so 192 bytes for a 64-byte key.
    std::vector<std::uint8_t> response(appleCredentialsSize + keyLength, 0);
    {
        SecretBuffer sharedSecret(keyLength);
        agreeOnAppleSecret(generator, std::span(prime).first(keyLength), std::span(serverValue).first(keyLength),
                           std::span(response).subspan(appleCredentialsSize), sharedSecret.bytes());
        // The AES-128 key is the MD5 digest of the whole keyLength-byte shared secret; both exist
        // only inside this block, which ends before the network write.
        SecretBuffer key(md5Size);
        digestMD5(sharedSecret.bytes(), std::span<std::uint8_t, md5Size>(key.data(), md5Size));
        encryptAppleCredentials(answer, std::span<const std::uint8_t, md5Size>(key.data(), md5Size),
                                std::span<std::uint8_t, appleCredentialsSize>(response.data(), appleCredentialsSize));
    }
    if (!writeAll(response.data(), static_cast<std::int32_t>(response.size()))) failWithLabel("sending dh response");
    readSecurityResult();
}

void VNCProtocol::authenticateWithMSLogon(const Dictionary& answer) {
    // The server's 24 bytes are three 64-bit big-endian numbers: generator, modulus and server
    // public value, in that order.
    std::array<std::uint8_t, 24> token{};
    if (!readExactly(token.data(), static_cast<std::int32_t>(token.size())))
        failWithLabel("security tokenfromserver error");
    const std::uint64_t generator = DH::loadBigEndian(std::span<const std::uint8_t, 8>(token.data(), 8));
    const std::uint64_t modulus = DH::loadBigEndian(std::span<const std::uint8_t, 8>(token.data() + 8, 8));
    const std::uint64_t serverValue = DH::loadBigEndian(std::span<const std::uint8_t, 8>(token.data() + 16, 8));

    std::array<std::uint8_t, 8> clientValue{};
    SecretBuffer key(8);
    try {
        // DHWrapper is built first, so its own DH::Except refusals come before the check below;
        // that check throws QBXConnectionException, which this handler does not catch.
        const DHWrapper agreement(generator, modulus, serverValue);
        refuseDegenerateMSLogonValues(generator, serverValue);
        DH::storeBigEndian(agreement.interkey(), clientValue);
        DH::storeBigEndian(agreement.encryptionkey(), std::span<std::uint8_t, 8>(key.data(), 8));
    } catch (const DH::Except& refusal) {
        // A refusal without a message still ends the connection, with a generic reason.
        fail(refusal.message() ? refusal.message() : "VNCClient start: MS-Logon key agreement refused");
    }
    // The 8-byte client value goes out before the credential fields, which are encrypted with the
    // key agreed alongside it.
    if (!writeAll(clientValue.data(), static_cast<std::int32_t>(clientValue.size()))) failWithLabel("response write error");

    SecretBuffer userField(msLogonUserFieldSize);
    SecretBuffer passwordField(msLogonPasswordFieldSize);
    {
        // The joined user text is a plain std::string, wiped with OPENSSL_cleanse once copied into
        // the field; a user text over 255 bytes is cut.
        std::string userText = msLogonUserText(answer);
        fillZeroTerminated(userField.bytes(), userText);
        OPENSSL_cleanse(userText.data(), userText.size());
    }
    fillZeroTerminated(passwordField.bytes(), fieldOf(answer, "Password"));
    {
        DESCipher cipher;
        const std::span<const std::uint8_t, 8> chainKey(key.data(), 8);
        // Each field is encrypted in place as a whole: 256 and 64 bytes are exact multiples of the
        // 8-byte DES block, and each call gets the same agreed 8-byte key.
        cipher.encryptBytesDESCBC(userField.bytes(), chainKey);
        cipher.encryptBytesDESCBC(passwordField.bytes(), chainKey);
    }
    if (!writeAll(userField.data(), static_cast<std::int32_t>(userField.size()))) failWithLabel("user name");
    if (!writeAll(passwordField.data(), static_cast<std::int32_t>(passwordField.size()))) failWithLabel("password name");
    readSecurityResult();
}

}  // namespace teleskiff
