// The exchanges of VNC authentication, Apple's Diffie-Hellman login and MS-Logon against scripted
// servers. The server's side is worked out here with OpenSSL (DES with the bit-reversed key,
// big numbers, MD5, AES) and the 64-bit DH, independently of the engine's ciphers: each test
// decrypts what the client sent and checks the credentials in it. Degenerate key-agreement
// values from the server end the handshake as connection failures without writing anything.

#include "CipherTestBytes.h"
#include "DH.h"
#include "EngineMessages.h"
#include "HostSettingsKeys.h"
#include "LogCapture.h"
#include "ProtocolRig.h"
#include "QBXAuthenticationException.h"
#include "QBXConnectionException.h"
#include "RfbBytes.h"

#define OPENSSL_SUPPRESS_DEPRECATED
#include <openssl/bn.h>
#include <openssl/des.h>
#include <openssl/evp.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using namespace rfbbytes;
using platform::plist::Dictionary;
using Chunk = ScriptedRfbServer::Chunk;
using BigNumber = std::unique_ptr<BIGNUM, decltype(&BN_free)>;

// The client echoes this 12-byte version and then writes one byte for the security type it picked,
// which is why the tests read the client's first 13 bytes as its start and its answer from offset
// 13 on.
const Bytes version38 = text("RFB 003.008\n");
const Bytes version33 = text("RFB 003.003\n");

// The ServerInit the scripts send once security succeeds: 100 by 50 pixels, the standard 32-bit
// format and a desktop name.
Bytes desktop() {
    return serverInit(100, 50, standard32(), "secure desktop");
}

// Silent login is on, and a connectionException entry of the authentication kind is already
// present, so the tests can check whether a failure keeps, sets or removes it.
Dictionary hostSettings() {
    return Dictionary{{HostSettingsKeys::hostName, "rfb.example"},
                      {HostSettingsKeys::silentLogin, true},
                      {HostSettingsKeys::connectionException, QBXAuthenticationException::kindName}};
}

// A field as the client must fill it: the text cut to size - 1 bytes, zero-filled to size.
Bytes zeroTerminatedField(const std::string& text, std::size_t size) {
    // The text is cut to size - 1 bytes so the last byte stays zero; for example 70 'u' into 64
    // bytes gives 63 'u' and one zero, and an empty text gives all zeros.
    Bytes field(size, 0);
    std::memcpy(field.data(), text.data(), std::min(text.size(), size - 1));
    return field;
}

Bytes slice(const Bytes& bytes, std::size_t offset, std::size_t count) {
    // A range that runs past the end gives an empty result instead of reading out of bounds, so a
    // recording shorter than expected fails the comparison; for example 8 bytes at offset 13 of a
    // 13-byte recording give {}.
    if (offset + count > bytes.size()) return {};
    return Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                 bytes.begin() + static_cast<std::ptrdiff_t>(offset + count));
}

// DES as the standard has it, under the key with every byte's bits reversed.
DES_key_schedule reversedKeySchedule(const Bytes& key) {
    // Only the first eight key bytes are used, and the unchecked setter is used so DES parity bits
    // are not enforced on keys made from passwords.
    const Bytes reversed = ciphertest::reversedBitsOfEachByte(key);
    DES_cblock block;
    std::memcpy(block, reversed.data(), sizeof block);
    DES_key_schedule schedule;
    DES_set_key_unchecked(&block, &schedule);
    return schedule;
}

// Each 8-byte block of the challenge is encrypted on its own (ECB), so the 16-byte challenge gives
// two independent blocks, matching the test's "each half".
Bytes opensslVncResponse(const Bytes& key, const Bytes& challenge) {
    DES_key_schedule schedule = reversedKeySchedule(key);
    Bytes response(challenge.size());
    for (std::size_t offset = 0; offset < challenge.size(); offset += 8) {
        DES_cblock input;
        DES_cblock output;
        std::memcpy(input, challenge.data() + offset, sizeof input);
        DES_ecb_encrypt(&input, &output, &schedule, DES_ENCRYPT);
        std::memcpy(response.data() + offset, output, sizeof output);
    }
    return response;
}

// The first eight bytes of the key also serve as the CBC initial vector; the ciphertexts decrypted
// here are 256 and 64 bytes, both whole DES blocks.
Bytes opensslDesCbcDecrypt(const Bytes& key, const Bytes& ciphertext) {
    DES_key_schedule schedule = reversedKeySchedule(key);
    DES_cblock iv;
    std::memcpy(iv, key.data(), sizeof iv);
    Bytes plaintext(ciphertext.size());
    DES_ncbc_encrypt(ciphertext.data(), plaintext.data(), static_cast<long>(ciphertext.size()), &schedule, &iv,
                     DES_DECRYPT);
    return plaintext;
}

Bytes md5(const Bytes& input) {
    // The buffer is sized for the largest digest and then cut to the length reported, 16 bytes for
    // MD5, which is exactly an AES-128 key.
    Bytes digest(EVP_MAX_MD_SIZE);
    unsigned int length = 0;
    EVP_Digest(input.data(), input.size(), digest.data(), &length, EVP_md5(), nullptr);
    digest.resize(length);
    return digest;
}

// Padding is turned off, so the plaintext has exactly the ciphertext's length (128 bytes in, 128
// out); the extra 16 bytes are only headroom for the decrypt calls, and ECB takes no initial
// vector.
Bytes aes128EcbDecrypt(const Bytes& key, const Bytes& ciphertext) {
    std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)> context(EVP_CIPHER_CTX_new(), EVP_CIPHER_CTX_free);
    Bytes plaintext(ciphertext.size() + 16);
    int length = 0;
    int finalLength = 0;
    EVP_DecryptInit_ex(context.get(), EVP_aes_128_ecb(), nullptr, key.data(), nullptr);
    EVP_CIPHER_CTX_set_padding(context.get(), 0);
    EVP_DecryptUpdate(context.get(), plaintext.data(), &length, ciphertext.data(), static_cast<int>(ciphertext.size()));
    EVP_DecryptFinal_ex(context.get(), plaintext.data() + length, &finalLength);
    plaintext.resize(static_cast<std::size_t>(length + finalLength));
    return plaintext;
}

// Writes the number big-endian, left-filled with zeros to the fixed width; for example 5 in 8
// bytes becomes seven zero bytes and then 05.
Bytes paddedBytes(const BIGNUM* number, std::size_t size) {
    Bytes bytes(size);
    BN_bn2binpad(number, bytes.data(), static_cast<int>(size));
    return bytes;
}

// The handshake's outcome as a test sees it: the result, and the reason the handler logged.
struct Outcome {
    bool succeeded = false;
    std::string caught;  // "Caught <kind>: <reason>", empty after success
    // Every byte the client wrote during the handshake, in order, as the scripted server recorded
    // it.
    Bytes received;
};

// The credentials answer is set before setupProtocol asks for it, and the log capture starts
// before the handshake so its messages are collected; the last "Caught " line wins, and what the
// client wrote is read only after the connection has been ended.
Outcome runHandshake(ProtocolRig& rig, const std::optional<Dictionary>& credentials) {
    rig.application.answerCredentialsWith(credentials);
    platform::LogCapture capture;
    Outcome outcome;
    outcome.succeeded = rig.engine->setupProtocol();
    const auto messages = engineMessages(capture);
    const auto caught = std::find_if(messages.rbegin(), messages.rend(),
                                     [](const std::string& line) { return line.starts_with("Caught "); });
    if (caught != messages.rend()) outcome.caught = *caught;
    EXPECT_TRUE(rig.endConnection());
    outcome.received = rig.server.received();
    return outcome;
}

// --- VNC authentication ----------------------------------------------------------------------

struct VncPasswordCase {
    const char* name;
    std::string password;
    // The key is the password's bytes cut or zero-filled to eight.
    Bytes desKey;  // the key the response must be made with
};

class VncAuthenticationTest : public testing::TestWithParam<VncPasswordCase> {};

// The whole server side goes out in one chunk at once: version 3.8, a single offered type 2, a
// 16-byte challenge, success and the desktop. The client's 16-byte response must start right after
// its 13-byte start.
TEST_P(VncAuthenticationTest, AnswersTheChallengeWithDesOfEachHalf) {
    const VncPasswordCase& scripted = GetParam();
    const Bytes challenge = ciphertest::fromHex("00112233445566778899aabbccddeeff");
    ProtocolRig rig({Chunk{0, joined({version38, securityTypes38({2}), challenge, securityResult(0), desktop()})}},
                    false, hostSettings());

    const Outcome outcome =
        runHandshake(rig, Dictionary{{"Protocol", "VNC Password"}, {"Password", scripted.password}});

    EXPECT_TRUE(outcome.succeeded) << outcome.caught;
    // The client echoes version 3.8 and picks type 2, the only one offered.
    EXPECT_EQ(slice(outcome.received, 0, 13), joined({version38, u8({2})}));
    EXPECT_EQ(ciphertest::toHex(slice(outcome.received, 13, 16)),
              ciphertest::toHex(opensslVncResponse(scripted.desKey, challenge)));
}

// Each case pairs a password with the eight DES key bytes it must give: shorter passwords are
// zero-filled, longer ones count by their first eight bytes, and a two-byte UTF-8 character that
// starts at the eighth byte keeps only its first byte.
INSTANTIATE_TEST_SUITE_P(
    Passwords, VncAuthenticationTest,
    testing::Values(VncPasswordCase{"Empty", "", Bytes(8, 0)},
                    VncPasswordCase{"Short", "abc", {'a', 'b', 'c', 0, 0, 0, 0, 0}},
                    VncPasswordCase{"Eight", "secret12", {'s', 'e', 'c', 'r', 'e', 't', '1', '2'}},
                    VncPasswordCase{"LongerCountsByItsFirstEight", "secret12 and more",
                                    {'s', 'e', 'c', 'r', 'e', 't', '1', '2'}},
                    // "é" is c3 a9: its second byte falls beyond the eighth.
                    VncPasswordCase{"Utf8CutInsideACharacter", "passwo\xc3\xa9",
                                    {'p', 'a', 's', 's', 'w', 'o', 0xc3, 0xa9}},
                    VncPasswordCase{"Utf8CrossingTheEighthByte", "passwor\xc3\xa9",
                                    {'p', 'a', 's', 's', 'w', 'o', 'r', 0xc3}}),
    [](const testing::TestParamInfo<VncPasswordCase>& info) { return std::string(info.param.name); });

// The server sends only 10 of the 16 challenge bytes and then closes its side, so the client's
// challenge read fails as a connection failure after it has written nothing beyond its version and
// type.
TEST(VncAuthenticationFailureTest, ShortChallengeIsAConnectionFailure) {
    ProtocolRig rig({Chunk{0, joined({version38, securityTypes38({2}), repeated(7, 10)})}}, true, hostSettings());

    const Outcome outcome = runHandshake(rig, Dictionary{{"Protocol", "VNC Password"}, {"Password", "secret12"}});

    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.caught, "Caught QBXConnectionException: \t(address.line)VNCProtocol::setupProtocol "
                              "challenge read error");
    EXPECT_EQ(outcome.received, joined({version38, u8({2})}));
}

// --- Apple Diffie-Hellman --------------------------------------------------------------------

// The server's side: a prime of the key length, a private exponent and the public value.
struct AppleServer {
    // The prime has keyLength * 8 bits, and a fresh exponent below the prime is drawn until the
    // public value lies between 2 and prime - 2. That keeps the offer clear of the values 1 and
    // prime - 1 that the client refuses; with the prime 251, the public values 1 and 250 would be
    // drawn again.
    explicit AppleServer(std::uint16_t keyLength) : keyLength(keyLength) {
        BN_generate_prime_ex(prime.get(), keyLength * 8, 0, nullptr, nullptr, nullptr);
        std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), BN_CTX_free);
        BigNumber generatorNumber(BN_new(), BN_free);
        BN_set_word(generatorNumber.get(), generator);
        BigNumber largestUsable(BN_dup(prime.get()), BN_free);
        BN_sub_word(largestUsable.get(), 2);
        do {
            BN_rand_range(exponent.get(), prime.get());
            BN_mod_exp(publicValue.get(), generatorNumber.get(), exponent.get(), prime.get(), context.get());
        } while (BN_num_bits(publicValue.get()) < 2 || BN_cmp(publicValue.get(), largestUsable.get()) > 0);
    }

    Bytes offer() const {
        // Generator and key length as two 16-bit values, then prime and public value each padded
        // to keyLength bytes; for key length 64 that is 4 + 64 + 64 = 132 bytes.
        return joined({u16(generator), u16(keyLength), paddedBytes(prime.get(), keyLength),
                       paddedBytes(publicValue.get(), keyLength)});
    }

    // The 128-byte credentials block from the client's response, decrypted.
    Bytes decryptCredentials(const Bytes& response) const {
        // The client's response is the 128-byte encrypted block followed by its own public value
        // of keyLength bytes.
        const Bytes clientValueBytes = slice(response, 128, keyLength);
        BigNumber clientValue(BN_bin2bn(clientValueBytes.data(), keyLength, nullptr), BN_free);
        BigNumber secret(BN_new(), BN_free);
        std::unique_ptr<BN_CTX, decltype(&BN_CTX_free)> context(BN_CTX_new(), BN_CTX_free);
        // The shared secret is the client's value raised to the server's exponent, modulo the
        // prime.
        BN_mod_exp(secret.get(), clientValue.get(), exponent.get(), prime.get(), context.get());
        // The AES-128 key is the MD5 of the secret padded to keyLength bytes; only the first 128
        // response bytes are decrypted.
        return aes128EcbDecrypt(md5(paddedBytes(secret.get(), keyLength)), slice(response, 0, 128));
    }

    std::uint16_t generator = 2;
    std::uint16_t keyLength;
    BigNumber prime{BN_new(), BN_free};
    BigNumber exponent{BN_new(), BN_free};
    BigNumber publicValue{BN_new(), BN_free};
};

struct AppleLoginCase {
    const char* name;
    // The security type offered: 30 or 32.
    std::uint8_t type;
    std::uint16_t keyLength;
    std::string user;
    std::string password;
    // The server's security result; 0 means success, anything else sends a failure reason instead
    // of the desktop.
    std::uint32_t result = 0;
};

class AppleDiffieHellmanTest : public testing::TestWithParam<AppleLoginCase> {};

TEST_P(AppleDiffieHellmanTest, SendsCredentialsTheServerCanDecrypt) {
    const AppleLoginCase& scripted = GetParam();
    const AppleServer server(scripted.keyLength);
    const Bytes serverAnswer = scripted.result == 0 ? joined({securityResult(0), desktop()})
                                                    : joined({securityResult(1), failureReason("wrong login")});
    // The client answers with 128 encrypted bytes plus its public value; for key length 64 that is
    // 192 bytes, so the server's answer goes out once 13 + 192 = 205 bytes have arrived.
    const std::size_t responseSize = 128 + std::size_t{scripted.keyLength};
    ProtocolRig rig({Chunk{0, joined({version38, securityTypes38({scripted.type}), server.offer()})},
                     Chunk{13 + responseSize, serverAnswer}},
                    false, hostSettings());
    // Type 30 is answered with "Mac User Account" credentials, type 32 with the "(type 32)"
    // variant.
    const char* protocol = scripted.type == 30 ? "Mac User Account" : "Mac User Account (type 32)";

    const Outcome outcome = runHandshake(
        rig, Dictionary{{"Protocol", protocol}, {"Username", scripted.user}, {"Password", scripted.password}});

    EXPECT_EQ(outcome.succeeded, scripted.result == 0) << outcome.caught;
    EXPECT_EQ(slice(outcome.received, 0, 13), joined({version38, u8({scripted.type})}));
    // The credentials are decrypted even on a wrong login, since the client sends them before the
    // server's result.
    const Bytes credentials = server.decryptCredentials(slice(outcome.received, 13, responseSize));
    // The block is a 64-byte user field followed by a 64-byte password field, each cut to 63 bytes
    // and zero-terminated.
    EXPECT_EQ(slice(credentials, 0, 64), zeroTerminatedField(scripted.user, 64));
    EXPECT_EQ(slice(credentials, 64, 64), zeroTerminatedField(scripted.password, 64));
    // A refused login is an authentication failure: the client writes nothing after its response,
    // and the settings keep the authentication kind as the connection exception.
    if (scripted.result != 0) {
        EXPECT_EQ(outcome.caught, "Caught QBXAuthenticationException: VNCClient start: security type connection failed");
        EXPECT_EQ(outcome.received.size(), 13 + responseSize);
        EXPECT_EQ(rig.settings->find(HostSettingsKeys::connectionException)->second.toString(),
                  QBXAuthenticationException::kindName);
    }
}

// The key lengths run from 1 byte to 64; the 70-byte user and the 80-byte password are each cut to
// 63 bytes in their fields.
INSTANTIATE_TEST_SUITE_P(
    Logins, AppleDiffieHellmanTest,
    testing::Values(AppleLoginCase{"KeyLength1", 30, 1, "alice", "pw"},
                    AppleLoginCase{"KeyLength63Type32", 32, 63, "bob", "correct horse"},
                    AppleLoginCase{"KeyLength64LongUserEmptyPassword", 30, 64, std::string(70, 'u'), ""},
                    AppleLoginCase{"Utf8AndLongPassword", 32, 16, "j\xc3\xb6rg", std::string(80, 'p')},
                    AppleLoginCase{"WrongLogin", 30, 64, "alice", "wrong", 1}),
    [](const testing::TestParamInfo<AppleLoginCase>& info) { return std::string(info.param.name); });

// Every connection draws a fresh private exponent.
TEST(AppleDiffieHellmanExponentTest, TwoConnectionsSendDifferentPublicValues) {
    // One offer is reused for both connections, so the only thing that can change the client's
    // public value is its own exponent.
    const AppleServer server(64);
    std::vector<Bytes> clientValues;
    for (int attempt = 0; attempt < 2; ++attempt) {
        ProtocolRig rig({Chunk{0, joined({version38, securityTypes38({30}), server.offer()})},
                         Chunk{13 + 192, joined({securityResult(0), desktop()})}},
                        false, hostSettings());
        const Outcome outcome =
            runHandshake(rig, Dictionary{{"Protocol", "Mac User Account"}, {"Username", "u"}, {"Password", "p"}});
        ASSERT_TRUE(outcome.succeeded) << outcome.caught;
        // The client's 64-byte public value follows its 13-byte start and 128 encrypted bytes.
        clientValues.push_back(slice(outcome.received, 13 + 128, 64));
    }
    EXPECT_NE(clientValues[0], clientValues[1]);
}

struct DegenerateCase {
    const char* name;
    // For Apple this is generator, key length, prime and server value; for MS-Logon it is
    // generator, modulus and server value, each as 64 bits.
    Bytes offer;  // what the server sends after the security type
    std::string reason;
};

class DegenerateKeyAgreementTest : public testing::TestWithParam<DegenerateCase> {};

// The server's stream ends after its offer, so a read beyond it would fail with a label
// instead of the expected refusal.
TEST_P(DegenerateKeyAgreementTest, IsRefusedBeforeAnythingIsSent) {
    const DegenerateCase& scripted = GetParam();
    // Cases are told apart by name: those starting with "MSLogon" offer type 250 with Windows
    // Logon credentials, the rest offer type 30.
    const bool msLogon = std::string_view(scripted.name).starts_with("MSLogon");
    ProtocolRig rig({Chunk{0, joined({version38, securityTypes38({msLogon ? std::uint8_t{250} : std::uint8_t{30}}),
                                      scripted.offer})}},
                    true, hostSettings());
    const Dictionary credentials = msLogon
                                       ? Dictionary{{"Protocol", "Windows Logon"}, {"Username", "u"}, {"Password", "p"}}
                                       : Dictionary{{"Protocol", "Mac User Account"}, {"Username", "u"}, {"Password", "p"}};

    const Outcome outcome = runHandshake(rig, credentials);

    EXPECT_FALSE(outcome.succeeded);
    EXPECT_EQ(outcome.caught, "Caught QBXConnectionException: " + scripted.reason);
    // The client has written only its version and chosen type, so no key-agreement value or
    // credentials left it.
    EXPECT_EQ(outcome.received, joined({version38, u8({msLogon ? std::uint8_t{250} : std::uint8_t{30}})}));
    // A connection failure removes the connectionException entry that the settings started with.
    EXPECT_FALSE(rig.settings->contains(HostSettingsKeys::connectionException));
}

Bytes u64(std::uint64_t value) {
    // The high 32 bits go first, then the low ones; for example (1 << 31) + 1 becomes 00 00 00 00
    // 80 00 00 01.
    return joined({u32(static_cast<std::uint32_t>(value >> 32)), u32(static_cast<std::uint32_t>(value))});
}

// 0xfb is the prime 251.
INSTANTIATE_TEST_SUITE_P(
    ServerValues, DegenerateKeyAgreementTest,
    testing::Values(
        DegenerateCase{"AppleKeyLength65", joined({u16(2), u16(65)}), "VNCClient start: dh key length 65 above 64"},
        DegenerateCase{"AppleKeyLengthHuge", joined({u16(2), u16(0xffff)}),
                       "VNCClient start: dh key length 65535 above 64"},
        DegenerateCase{"AppleKeyLength0", joined({u16(2), u16(0)}), "VNCClient start: dh key too long"},
        DegenerateCase{"AppleModulus0", joined({u16(2), u16(8), repeated(0, 8), u8({0, 0, 0, 0, 0, 0, 0, 5})}),
                       "VNCClient start: dh modulus unusable"},
        DegenerateCase{"AppleModulus1", joined({u16(2), u16(1), u8({1}), u8({5})}),
                       "VNCClient start: dh modulus unusable"},
        DegenerateCase{"AppleGenerator0", joined({u16(0), u16(1), u8({0xfb}), u8({5})}),
                       "VNCClient start: dh generator unusable"},
        DegenerateCase{"AppleGenerator1", joined({u16(1), u16(1), u8({0xfb}), u8({5})}),
                       "VNCClient start: dh generator unusable"},
        DegenerateCase{"AppleGeneratorNotBelowModulus", joined({u16(0xfb), u16(1), u8({0xfb}), u8({5})}),
                       "VNCClient start: dh generator unusable"},
        DegenerateCase{"AppleServerValue1", joined({u16(2), u16(1), u8({0xfb}), u8({1})}),
                       "VNCClient start: dh server value unusable"},
        DegenerateCase{"AppleServerValueModulusMinus1", joined({u16(2), u16(1), u8({0xfb}), u8({0xfa})}),
                       "VNCClient start: dh server value unusable"},
        DegenerateCase{"MSLogonModulus0", joined({u64(0), u64(0), u64(5)}), "Modulus is zero"},
        DegenerateCase{"MSLogonModulusAboveLimit", joined({u64(5), u64((1ULL << 31) + 1), u64(7)}),
                       "Input exceeds maxNum"},
        DegenerateCase{"MSLogonGeneratorAboveModulus", joined({u64(29), u64(23), u64(7)}),
                       "Generator is larger than modulus"},
        DegenerateCase{"MSLogonGenerator0", joined({u64(0), u64(23), u64(7)}),
                       "VNCClient start: MS-Logon generator unusable"},
        DegenerateCase{"MSLogonServerValue1", joined({u64(5), u64(23), u64(1)}),
                       "VNCClient start: MS-Logon server value unusable"},
        DegenerateCase{"MSLogonServerValueAboveLimit", joined({u64(5), u64(23), u64(1ULL << 31)}),
                       "interKey larger than maxNum"}),
    [](const testing::TestParamInfo<DegenerateCase>& info) { return std::string(info.param.name); });

// --- MS-Logon --------------------------------------------------------------------------------

struct MSLogonCase {
    const char* name;
    bool version33;
    std::string domain;
    std::string user;
    std::string password;
    // The user text the client must send: with a domain, the domain and the user joined by two
    // backslashes.
    std::string expectedUserText;
};

class MSLogonTest : public testing::TestWithParam<MSLogonCase> {};

TEST_P(MSLogonTest, SendsFieldsTheServerCanDecrypt) {
    const MSLogonCase& scripted = GetParam();
    // The engine's own DH plays the server: makeKeyPair, then makeInterKey for the value the
    // server offers, in that order.
    DH server;
    server.makeKeyPair();
    const std::uint64_t serverValue = server.makeInterKey();
    const Bytes offer = joined({u64(server.generator()), u64(server.modulus()), u64(serverValue)});
    // At 3.3 the server names the security type itself as a 32-bit value, and the client sends
    // back only its 12-byte version; at 3.8 it adds its one-byte choice.
    const Bytes greeting = scripted.version33 ? joined({version33, u32(0xfffffffa)})
                                              : joined({version38, securityTypes38({250})});
    const Bytes clientStart = scripted.version33 ? version33 : joined({version38, u8({250})});
    // The answer is due after the client's start plus an 8-byte value, a 256-byte user field and a
    // 64-byte password field: 13 + 328 = 341 bytes at 3.8, and 12 + 328 = 340 at 3.3.
    ProtocolRig rig({Chunk{0, joined({greeting, offer})},
                     Chunk{clientStart.size() + 8 + 256 + 64, joined({securityResult(0), desktop()})}},
                    false, hostSettings());

    const Outcome outcome = runHandshake(rig, Dictionary{{"Protocol", "Windows Logon"},
                                                         {"Username", scripted.user},
                                                         {"Password", scripted.password},
                                                         {"Domain", scripted.domain}});

    EXPECT_TRUE(outcome.succeeded) << outcome.caught;
    EXPECT_EQ(slice(outcome.received, 0, clientStart.size()), clientStart);
    const Bytes clientValue = slice(outcome.received, clientStart.size(), 8);
    // slice gives an empty result when the recording is too short, so this stops the test before
    // the 8-byte spans below are built.
    ASSERT_EQ(clientValue.size(), 8u);
    Bytes key(8);
    // The shared value from the client's public value, stored big-endian, is the DES key and also
    // the initial vector for both fields.
    DH::storeBigEndian(server.makeSharedKey(DH::loadBigEndian(std::span<const std::uint8_t, 8>(clientValue.data(), 8))),
                       std::span<std::uint8_t, 8>(key.data(), 8));
    const Bytes userField = opensslDesCbcDecrypt(key, slice(outcome.received, clientStart.size() + 8, 256));
    const Bytes passwordField = opensslDesCbcDecrypt(key, slice(outcome.received, clientStart.size() + 8 + 256, 64));
    // The 300-byte user is cut to 255 bytes and a zero in its 256-byte field.
    EXPECT_EQ(userField, zeroTerminatedField(scripted.expectedUserText, 256));
    EXPECT_EQ(passwordField, zeroTerminatedField(scripted.password, 64));
}

INSTANTIATE_TEST_SUITE_P(
    Logins, MSLogonTest,
    testing::Values(MSLogonCase{"DomainWithTwoBackslashes", false, "CORP", "anna", "pw", "CORP\\\\anna"},
                    MSLogonCase{"NoDomain", false, "", "anna", "pw", "anna"},
                    MSLogonCase{"Version33", true, "", "anna", "secret", "anna"},
                    MSLogonCase{"LongUserAndPassword", false, "", std::string(300, 'u'), std::string(70, 'p'),
                                std::string(300, 'u')}),
    [](const testing::TestParamInfo<MSLogonCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace teleskiff
