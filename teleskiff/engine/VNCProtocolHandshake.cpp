// The handshake: versions, security type and credentials, ClientInit and ServerInit, the
// announcements and the first update request, up to the start of the update thread.

#include "VNCProtocol.h"

#include "BigEndianCursor.h"
#include "ClientSocketIO.h"
#include "EngineApplication.h"
#include "EngineLog.h"
#include "FormattedText.h"
#include "HostSettingsKeys.h"
#include "NetworkConnection.h"
#include "QBXAuthenticationException.h"
#include "QBXConnectionException.h"
#include "SkiffScreen.h"
#include "SystemUserName.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <exception>
#include <stdexcept>

namespace teleskiff {

using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

namespace {

// The ProtocolVersion message is always these 12 bytes ("RFB 003.008\n" and "RFB 003.003\n"
// included), so the version strings are written without their terminating zero.
constexpr std::size_t versionLength = 12;
// readServerName's buffer holds this many name bytes plus one for the terminator; a longer name
// fails the handshake instead of being cut short.
constexpr std::uint32_t longestServerName = 1023;
constexpr std::uint16_t smallestFramebufferSide = 16;
// A refusal reason longer than this is left unread, and serverFailureReason_ keeps whatever it
// held before.
constexpr std::uint32_t longestFailureReason = 9999;
constexpr std::int64_t defaultPortNumber = 5900;
constexpr std::int64_t displayNumbersBelow = 50;

// Raises the reason exactly as given, unlike failWithLabel, which turns a label into an engine log
// line with the caller's line.
[[noreturn]] void fail(const std::string& reason) {
    throw QBXConnectionException(reason);
}

// The port a stored login is bound to: the host's "portnumber", display numbers counted from
// 5900.
int portOfHost(const Dictionary& settings) {
    const auto entry = settings.find(HostSettingsKeys::portNumber);
    // A host without "portnumber" gets 5900, which is not below 50 and so stays as it is.
    std::int64_t port = entry == settings.end() ? defaultPortNumber : entry->second.toInteger();
    // Values below 50 count as display numbers: 2 becomes 5902 and 49 becomes 5949, while 50 stays
    // 50.
    if (port < displayNumbersBelow) port += defaultPortNumber;
    return static_cast<int>(port);
}

// Renders the name-to-type map for the log line as { "name" = type; ... } in the map's key order.
std::string describe(const std::map<std::string, std::int32_t, std::less<>>& typeOfProtocol) {
    std::string text = "{";
    for (const auto& [name, type] : typeOfProtocol) text += " \"" + name + "\" = " + std::to_string(type) + ";";
    return text + " }";
}

}  // namespace

bool VNCProtocol::setupProtocol() {
    // Each step raises on failure, so the first failing step skips all later ones; the catch
    // clauses below turn every exception into recordFailure and a false result.
    try {
        readServerVersion();
        // A 3.8 server lists its types and lets the client choose; a 3.3 server names the one type
        // it will use.
        const std::vector<std::int32_t> types = speaksVersion38() ? readSecurityTypes38() : readSecurityType33();
        Dictionary answer;
        const std::int32_t chosenType = chooseSecurityType(types, answer);
        // Only a 3.8 exchange sends the chosen type back, as one byte: masking with 0xff turns -6
        // (MSLogon) into 250. A type of 0 from a failed lookup is still written before
        // runSecurityExchange raises.
        if (protocol_.effectiveversion == 38) {
            const std::uint8_t typeByte = static_cast<std::uint8_t>(chosenType & 0xff);
            if (!writeAll(&typeByte, 1)) failWithLabel("3.3 type write error");
        }
        // Runs after the choice so that every exchange finds Username, Password and Domain, even
        // when no credentials were asked for.
        completeAnswer(answer);
        runSecurityExchange(chosenType, answer);
        sendClientInit();
        const ServerInit serverInit = readServerInit();
        sendAnnouncements(serverInit);
        // Comes after sendAnnouncements because choosePixelFormat sets the bits per pixel and
        // shader_ that the resize uses.
        sizeFramebuffer(serverInit.width, serverInit.height);
        // The last step, so the update thread only ever starts after a fully successful handshake.
        startUpdateThread();
        return true;
    } catch (const EngineException& failure) {
        recordFailure(failure.name(), failure.reason());
    } catch (const std::exception& failure) {
        recordFailure(QBXConnectionException::kindName, failure.what());
    } catch (...) {
        recordFailure(QBXConnectionException::kindName, "unknown failure");
    }
    return false;
}

void VNCProtocol::recordFailure(const std::string& name, const std::string& reason) {
    ENGINE_LOG("Caught %s: %s", name.c_str(), reason.c_str());
    // serverFailureReason_ is set only by keepServersFailureReason during this handshake;
    // otherwise it is empty.
    handshakeFailure_ = HandshakeFailure{name, reason, serverFailureReason_};
    // requestCredentials derives its fourth argument from whether this key is present, so after
    // any failure a later attempt passes true.
    settingsDictionary_->erase(HostSettingsKeys::silentLogin);
    if (name == QBXAuthenticationException::kindName) {
        settingsDictionary_->insert_or_assign(HostSettingsKeys::connectionException,
                                              QBXAuthenticationException::kindName);
    } else {
        settingsDictionary_->erase(HostSettingsKeys::connectionException);
    }
    // Disconnects only after the failure and the host settings have been recorded.
    networkConnection_->disconnect();
}

void VNCProtocol::readServerVersion() {
    // This is the wait for the server's first bytes; the waits that pass microseconds give their
    // value as the third argument instead.
    constexpr long firstBytesWait = 30;
    if (waitForClientData(client_, firstBytesWait, 0) <= 0) fail("VNCClient start: server never sent us any bytes.");
    std::array<char, versionLength> version{};
    if (!readExactly(version.data(), versionLength)) failWithLabel("version read error");
    // Layout: "RFB " at bytes 0 to 3, the major version at bytes 4 to 6, a dot, the minor version
    // at bytes 8 to 10, then a newline.
    if (std::memcmp(version.data(), "RFB", 3) != 0) fail("VNCClient start: protocol name mismatch error");
    if (std::memcmp(version.data() + 4, "003", 3) == 0) {
        protocol_.majorversion = 3;
    } else if (std::memcmp(version.data() + 4, "004", 3) == 0) {
        protocol_.majorversion = 4;
    } else {
        fail("VNCClient start: major protocol version error");
    }
    // The minor digits are copied into a terminated string for sscanf: "RFB 003.889\n" gives 889,
    // and a non-digit in the first place fails.
    const char minor[4] = {version[8], version[9], version[10], '\0'};
    if (std::sscanf(minor, "%3hu", &protocol_.minorversion) != 1) fail("VNCClient start: minor protocol version error");
}

// 3.7 and later speak 3.8, except 3.16, which some servers announce for 3.3.
bool VNCProtocol::speaksVersion38() const {
    const std::uint16_t minor = protocol_.minorversion;
    // For example 3.3 gives false, 3.7, 3.8 and 3.889 give true, 3.16 gives false, and any 4.x
    // gives true.
    return protocol_.majorversion == 4 || (protocol_.majorversion == 3 && minor > 6 && minor != 16);
}

std::vector<std::int32_t> VNCProtocol::readSecurityTypes38() {
    // setupProtocol reads this to decide whether to send the type byte, and readSecurityResult
    // reads it to decide whether a reason follows.
    protocol_.effectiveversion = 38;
    // A Leopard marker later in the type list overrides this.
    if (protocol_.minorversion == 889) serverType_ = "Mac (Tiger)";
    // The client answers 3.8 whatever 3.7-or-later minor the server named.
    if (!writeAll("RFB 003.008\n", versionLength)) fail("VNCClient start: 3.8 version write error");
    std::uint8_t count = 0;
    if (!readExactly(&count, 1)) failWithLabel("3.8 numberofsupportedtypes read error");
    // runSecurityExchange skips the exchange for this marker type.
    if (count == 0) return {securityTypeNoneOffered};

    std::vector<std::int32_t> types;
    bool noneOffered = false;
    for (int index = 0; index < count; ++index) {
        std::int8_t offered = 0;
        if (!readExactly(&offered, 1)) failWithLabel("3.8 singletype read error");
        // Once None has been seen, the rest of the list is still read, to consume its bytes, but
        // every later type is ignored.
        if (noneOffered) continue;
        switch (offered) {
            case securityTypeNone:
                types = {securityTypeNone};
                noneOffered = true;
                break;
            case securityTypeVNCAuthentication:
                // VNC authentication goes to the front: an offer of 30, 2 gives {2, 30}, which
                // decides types.front() and the order of descriptors.
                types.insert(types.begin(), offered);
                break;
            case securityTypeAppleDiffieHellman:
            case securityTypeAppleDiffieHellman32:
            // offered is signed, so the byte 250 reads as -6 and matches this case.
            case securityTypeMSLogon:
                types.push_back(offered);
                break;
            case securityTypeLeopardMarker:
                serverType_ = "Mac (Leopard)";
                break;
            default:
                // Unknown types are dropped; a list made only of them ends as empty, and
                // chooseSecurityType fails.
                break;
        }
    }
    return types;
}

std::vector<std::int32_t> VNCProtocol::readSecurityType33() {
    if (!writeAll("RFB 003.003\n", versionLength)) failWithLabel("3.3 version write error");
    std::uint8_t type[4] = {};
    if (!readExactly(type, sizeof type)) failWithLabel("3.3 securitytype read error");
    // A 3.3 server names its type as a 4-byte big-endian number.
    const std::int32_t chosen = static_cast<std::int32_t>(BigEndianCursor(type).u32());
    if (chosen == securityTypeConnectionFailed) {
        // The reason is read before failing, so recordFailure can pass it on with the failure.
        keepServersFailureReason("3.3", "VNCProtocol::setupProtocol",
                                 QBXConnectionException("VNCClient start: 3.3 denial came without its reason."));
        fail(serverDeniedReason);
    }
    return {chosen};
}

void VNCProtocol::keepServersFailureReason(std::string_view version, std::string_view method,
                                           const EngineException& lateFailure) {
    const std::string versionText(version);
    try {
        constexpr long reasonWaitMicroseconds = 100000;
        // Waits 0.1 s. The exception is thrown only to reach the logging catch below; the caller
        // then raises its own exception.
        if (waitForClientData(client_, 0, reasonWaitMicroseconds) <= 0) throw lateFailure;
        std::uint8_t length[4] = {};
        if (!readExactly(length, sizeof length)) failWithLabel(versionText + " reason length error", method);
        const std::uint32_t reasonLength = BigEndianCursor(length).u32();
        // The length prefix has already been consumed here, but the reason bytes stay in the
        // stream.
        if (reasonLength > longestFailureReason) return;
        std::string reason(reasonLength, '\0');
        if (!readExactly(reason.data(), static_cast<std::int32_t>(reasonLength)))
            failWithLabel(versionText + " reason read error", method);
        ENGINE_LOG("%s Server told us that the Connection Failed due:%s", versionText.c_str(), reason.c_str());
        serverFailureReason_ = std::move(reason);
    } catch (const EngineException& failure) {
        ENGINE_LOG("Caught %s: %s", failure.name().c_str(), failure.reason().c_str());
    }
}

// The offered types with a credential-type descriptor are put to the user; without any, the
// first offered type goes ahead with an empty answer.
std::int32_t VNCProtocol::chooseSecurityType(const std::vector<std::int32_t>& types, Dictionary& answer) {
    if (types.empty()) fail("VNCClient start: No securitytypes avail");
    // Descriptors are keyed by the type number as a decimal string, for example "2".
    const Dictionary methods = application_.authenticationMethods();
    Array descriptors;
    ProtocolNameMap typeOfProtocol;
    for (const std::int32_t type : types) {
        const auto method = methods.find(std::to_string(type));
        if (method == methods.end()) continue;
        const Value* protocolName = method->second.find(CredentialsProvider::protocolKey);
        if (protocolName == nullptr || protocolName->asString() == nullptr)
            throw std::invalid_argument(formattedText("no protocol name for security type %d", type));
        descriptors.push_back(method->second);
        // When two types share a protocol name, the one that comes later in types wins the reverse
        // lookup.
        typeOfProtocol.insert_or_assign(*protocolName->asString(), type);
    }
    // For example, types {1} with no "1" descriptor goes ahead as None without asking the user.
    if (descriptors.empty()) return types.front();
    return requestCredentials(descriptors, typeOfProtocol, answer);
}

std::int32_t VNCProtocol::requestCredentials(const Array& descriptors, const ProtocolNameMap& typeOfProtocol,
                                             Dictionary& answer) {
    const Dictionary& settings = *settingsDictionary_;
    const auto hostName = settings.find(HostSettingsKeys::hostName);
    const auto addresses = settings.find(HostSettingsKeys::networkAddresses);
    const CredentialsDestination destination{addresses == settings.end() ? "" : addresses->second.toString(),
                                             portOfHost(settings)};
    std::optional<Dictionary> given =
        application_.credentialsForItem(hostName == settings.end() ? "" : hostName->second.toString(), std::nullopt,
                                        descriptors, !settings.contains(HostSettingsKeys::silentLogin), destination);
    // No answer means the user cancelled the request.
    if (!given) fail(userCancelledReason);
    answer = std::move(*given);

    const auto protocolName = answer.find(CredentialsProvider::answerProtocolKey);
    // A missing name is looked up as "(null)"; if no entry matches, the lookup below returns 0.
    const std::string name = protocolName == answer.end() ? "(null)" : protocolName->second.toString();
    const auto type = typeOfProtocol.find(name);
    if (type != typeOfProtocol.end()) return type->second;
    ENGINE_LOG("Could not reverse lookup protocol name %s in %s", name.c_str(), describe(typeOfProtocol).c_str());
    // A result of 0 makes runSecurityExchange fail with "RFBSecurityTypeConnectionFailed".
    return securityTypeConnectionFailed;
}

void VNCProtocol::completeAnswer(Dictionary& answer) const {
    // Only missing entries get defaults; values the user gave are kept.
    if (!answer.contains("Username")) answer.emplace("Username", SystemUserName::fullNameOrLoginName());
    if (!answer.contains("Password")) answer.emplace("Password", "");
    if (!answer.contains("Domain")) answer.emplace("Domain", "");
}

void VNCProtocol::runSecurityExchange(std::int32_t type, const Dictionary& answer) {
    switch (type) {
        case securityTypeVNCAuthentication:
            authenticateWithVNCPassword(answer);
            return;
        case securityTypeAppleDiffieHellman:
        case securityTypeAppleDiffieHellman32:
            authenticateWithAppleDiffieHellman(type, answer);
            return;
        case securityTypeMSLogon:
            authenticateWithMSLogon(answer);
            return;
        case securityTypeNone:
            readNoneSecurityResult();
            return;
        case securityTypeNoneOffered:
            // The server offered no types at all, so there is nothing to exchange.
            return;
        case securityTypeConnectionFailed:
            fail("VNCClient start: RFBSecurityTypeConnectionFailed failed");
        default:
            ENGINE_LOG("Sec type: %d", type);
            fail("VNCClient start: invalid security type (probably protocol mismatch  or server not in shared mode)");
    }
}

// A server at 3.8 or later owes the result for None like any other, and may send it late: one
// that first asks its own user whether to accept the connection answers only once the user has,
// and takes a ClientInit sent before that as bogus data. A 3.7 server sends no result at all,
// and some 3.16 servers may or may not: for those two a short wait decides, and ClientInit
// follows either way. Servers below 3.7 send none.
void VNCProtocol::readNoneSecurityResult() {
    const std::uint16_t major = protocol_.majorversion;
    const std::uint16_t minor = protocol_.minorversion;
    // Versions 3.8, 3.889 and 4.x read the result; 3.7 and 3.16 go on to the wait below; anything
    // else returns with no result.
    if (major == 4 || (major == 3 && minor >= 8 && minor != 16)) {
        readSecurityResult();
        return;
    }
    if (major != 3 || (minor != 7 && minor != 16)) return;
    constexpr long resultWaitMicroseconds = 700000;
    // A positive result means data arrived, 0 means the wait ran out, and a negative one ends the
    // handshake.
    const int ready = waitForClientData(client_, 0, resultWaitMicroseconds);
    if (ready > 0) {
        readSecurityResult();
    } else if (ready == 0) {
        ENGINE_LOG("Workaround for wrong server sercurity answer in place.");
    } else {
        fail("VNCClient start: socket closed on security response error");
    }
}

void VNCProtocol::readSecurityResult() {
    constexpr long resultWait = 60;
    if (waitForClientData(client_, resultWait, 0) <= 0)
        fail("VNCClient start: server did not send back any security response.");
    std::uint8_t result[4] = {};
    if (!readExactly(result, sizeof result))
        failWithLabel("read security response error", "VNCProtocol::readSecurityResult");
    // A result of 0 means success; anything else is a refusal.
    if (BigEndianCursor(result).u32() == 0) return;

    if (protocol_.effectiveversion == 33) {
        ENGINE_LOG("3.3 Server told us that the Connection Failed due to some security error.");
    } else {
        // recordFailure later sees the authentication kind and stores it under
        // "QBXConnectionException".
        keepServersFailureReason("3.8", "VNCProtocol::readSecurityResult",
                                 QBXAuthenticationException("VNCClient start: 3.8 security type connection failed."));
    }
    throw QBXAuthenticationException("VNCClient start: security type connection failed");
}

void VNCProtocol::sendClientInit() {
    // A shared flag of 1 asks the server to keep other viewers connected.
    const std::uint8_t shareDesktop = 1;
    if (!writeAll(&shareDesktop, 1)) fail("VNCClient start: clientinitialisation read error");
}

VNCProtocol::ServerInit VNCProtocol::readServerInit() {
    // The fixed part is 2 + 2 bytes of size, 16 bytes of pixel format and a 4-byte name length, 24
    // bytes in all.
    std::uint8_t header[24] = {};
    if (!readExactly(header, sizeof header)) fail("VNCClient start: serverinitialisation write error");
    BigEndianCursor fields(header);
    ServerInit serverInit;
    serverInit.width = fields.u16();
    serverInit.height = fields.u16();
    // Kept as it travels, maxima big-endian.
    std::memcpy(&serverInit.format, fields.bytes(sizeof serverInit.format), sizeof serverInit.format);
    const std::uint32_t nameLength = fields.u32();
    // For example 15 x 800 is refused; the name is then left unread.
    if (serverInit.width < smallestFramebufferSide || serverInit.height < smallestFramebufferSide) {
        fail(formattedText("VNCClient start: server send invalid framebuffer size %d x %d", serverInit.width,
                           serverInit.height));
    }
    readServerName(nameLength);
    // Until the client's own format is chosen, the client follows the server's byte order.
    client_->bigendianflag = serverInit.format.bigendianflag;
    ENGINE_LOG("Server is %s endian", serverInit.format.bigendianflag ? "big" : "little");
    return serverInit;
}

void VNCProtocol::readServerName(std::uint32_t length) {
    // For example 1024 fails, while 1023 fits with its terminator at name[1023].
    if (length > longestServerName)
        fail(formattedText("VNCClient start: servername too long %d >1023", static_cast<int>(length)));
    char name[longestServerName + 1] = {};
    if (!readExactly(name, static_cast<std::int32_t>(length)))
        fail("VNCClient start: serverinitialisation write error");
    name[length] = '\0';
    ENGINE_LOG("Servername :%s", name);
    // These are prefix matches, so any name that starts with "Panelcast" or "QEMU" counts.
    if (std::strncmp(name, "Panelcast", 9) == 0) {
        serverispanelcast_ = 1;
    } else if (std::strncmp(name, "QEMU", 4) == 0) {
        serverisqemuserver_ = 1;
    }
}

void VNCProtocol::sizeFramebuffer(std::uint16_t width, std::uint16_t height) {
    // Taken from the chosen format: 32 bits per pixel give 4 bytes and 16 give 2.
    const auto bytesPerPixel = static_cast<std::uint8_t>(protocol_.pixelformat.bitsperpixel / 8);
    // buffersMissing_ makes a successful resize fail all the same.
    if (!screenObject_->resizeToWidth(width, height, bytesPerPixel, shader_) || buffersMissing_)
        fail("VNCClient start: could not resize screen");
    // choosePixelFormat asked for this machine's byte order, so no swapping is needed and the
    // permutation is the identity.
    protocol_.endiandiffers = 0;
    protocol_.permuteMap = {0, 1, 2, 3};
}

}  // namespace teleskiff
