// The handshake against scripted servers: what the client writes, byte for byte, how each
// failure ends (kind, reason, log lines) and what it leaves in the host settings.

#include "EngineMessages.h"
#include "HostSettingsKeys.h"
#include "LogCapture.h"
#include "ProtocolRig.h"
#include "QBXAuthenticationException.h"
#include "QBXConnectionException.h"
#include "RfbBytes.h"
#include "UniqueFd.h"

#include <gtest/gtest.h>

#include <sys/socket.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using namespace rfbbytes;
using platform::plist::Array;
using platform::plist::Dictionary;
using Chunk = ScriptedRfbServer::Chunk;

// The kind names the handshake's handler writes after "Caught " when it logs a failure.
constexpr const char* connectionFailure = QBXConnectionException::kindName;
constexpr const char* loginRefused = QBXAuthenticationException::kindName;

// What a server with the common 32-bit format is asked for: its own format, with the depth
// sent as 32 and true colour.
pixelformat sent32() {
    return format(32, 32, 0, 1, 255, 255, 255, 16, 8, 0);
}

// A ServerInit with the defaults most cases rely on: 100x50, the common 32-bit format and the name
// "peer desktop", which the Version38 case expects logged.
Bytes desktop(std::uint16_t width = 100, std::uint16_t height = 50, const pixelformat& pixels = standard32(),
              std::string_view name = "peer desktop") {
    return serverInit(width, height, pixels, name);
}

// ClientInit and everything after ServerInit.
Bytes afterServerInit(std::uint16_t width = 100, std::uint16_t height = 50, const pixelformat& sent = sent32(),
                      const Bytes& encodings = setEncodingsWithoutSettings()) {
    // After ServerInit the client writes ClientInit (the byte 1), SetEncodings, SetPixelFormat and
    // an update request covering width by height. Cases failing in or right after ServerInit write
    // only u8({1, 1}) after the version: the chosen security type and ClientInit.
    return joined({u8({1}), encodings, setPixelFormat(sent), updateRequest(false, width, height)});
}

const Bytes version38 = text("RFB 003.008\n");
const Bytes version33 = text("RFB 003.003\n");
// The server offers only type 1 and accepts it with result 0; the client's answer is the single
// byte 1.
const Bytes noneAccepted38 = joined({securityTypes38({1}), securityResult(0)});

// A single chunk with 0 as its first field: the whole script, sent without waiting on the client.
std::vector<Chunk> atOnce(Bytes bytes) {
    return {Chunk{0, std::move(bytes)}};
}

// A server that asks its own user before it accepts, or one behind a slow relay: its
// SecurityResult for None comes well after the 0.7 s a 3.7 server is given.
constexpr std::chrono::milliseconds lateResult{1500};
// The 12 bytes of "RFB 003.008\n" plus the one-byte security type the client picks; the late
// chunks wait for that many bytes.
constexpr std::size_t versionAndTypeBytes = 13;
// Logged when a 3.7 server sends no SecurityResult for None; cases require or forbid it.
const std::string workaroundLine = "Workaround for wrong server sercurity answer in place.";

// One scripted server conversation and everything the handshake must leave behind.
struct HandshakeCase {
    const char* name;
    std::vector<Chunk> script;
    // Set when the server closes after its last chunk, so the client's next read ends early and
    // fails.
    bool closeAfterScript = false;
    // Every byte the server received, compared after the connection is ended.
    Bytes clientWrites;
    const char* kind = nullptr;           // null: the handshake succeeds
    std::optional<std::string> reason{};  // after "Caught <kind>: "; unchecked when absent
    // Lines that must appear among engineMessages, so log-form reasons are written through label.
    std::vector<std::string> logged{};
    std::vector<std::string> notLogged{};
    std::string serverReason{};           // what a failed handshake keeps of the server's reason
    // Merged over settingsFor's defaults, replacing any key they share.
    Dictionary settings{};
    // What the application answers to a credentials request; absent leaves the answer empty.
    std::optional<Dictionary> credentials{};
    // Checked on success and failure alike, while framebuffer and shader are checked only on
    // success.
    std::string serverType = "Generic";
    std::string framebuffer = "100x50@32 bit";
    std::uint32_t shader = 0;
};

void PrintTo(const HandshakeCase& scripted, std::ostream* out) {
    *out << scripted.name;
}

// Builds a reason as engineMessages rewrites it: label("setupProtocol", "version read error")
// gives "\t(address.line)VNCProtocol::setupProtocol version read error".
std::string label(const char* method, const char* text) {
    return std::string("\t(address.line)VNCProtocol::") + method + " " + text;
}

// Each case scripts a server and the handshake's outcome. 3.3 and 3.16 servers get a 3.3 answer,
// while 3.7, 4.0 and 4.1 get 3.8; 3.889 is typed Mac (Tiger) unless it offers type 35, which makes
// it Mac (Leopard). A 3.7 server may skip its SecurityResult, but from 3.8 on the client waits for
// it even 1.5 s late. None wins whenever offered; an empty type list still goes on with the byte
// 0x50 written, and an unknown protocol name in the credentials answer writes 0 before failing.
const std::vector<HandshakeCase>& handshakeCases() {
    // Later cases fix limits: 16x16 passes while 15x600 fails after ClientInit, and a 1023-byte
    // name passes while 1024 fails. The name "QEMU (guest)" drops -258 from SetEncodings. An 8-bit
    // server is asked for 16-bit pixels; with "Server decides" a 16-bit server keeps its own
    // format, while 24-bit pixels and depth 16 in 32-bit pixels become the usual 32-bit request.
    // Reasons of 10000 bytes are not kept, and a stream closed inside a field fails with that
    // field's label.
    static const std::vector<HandshakeCase> cases{
        // Versions.
        {.name = "Version33",
         .script = atOnce(joined({text("RFB 003.003\n"), u32(1), desktop()})),
         .clientWrites = joined({version33, afterServerInit()})},
        {.name = "Version37WithResult",
         .script = atOnce(joined({text("RFB 003.007\n"), noneAccepted38, desktop()})),
         .clientWrites = joined({version38, u8({1}), afterServerInit()})},
        {.name = "Version37WithoutResult",
         .script = {{0, joined({text("RFB 003.007\n"), securityTypes38({1})})}, {14, desktop()}},
         .clientWrites = joined({version38, u8({1}), afterServerInit()}),
         .logged = {workaroundLine}},
        // From 3.8 on the result for None is owed: it is waited for however late it comes, and
        // ClientInit never goes before it.
        {.name = "Version38NoneResultLate",
         .script = {{0, joined({version38, securityTypes38({1})})},
                    {versionAndTypeBytes, joined({securityResult(0), desktop(640, 480)}), lateResult}},
         .clientWrites = joined({version38, u8({1}), afterServerInit(640, 480)}),
         .notLogged = {workaroundLine},
         .framebuffer = "640x480@32 bit"},
        {.name = "Version40NoneResultLate",
         .script = {{0, joined({text("RFB 004.001\n"), securityTypes38({1})})},
                    {versionAndTypeBytes, joined({securityResult(0), desktop()}), lateResult}},
         .clientWrites = joined({version38, u8({1}), afterServerInit()}),
         .notLogged = {workaroundLine}},
        {.name = "Version38NoneRefusedLate",
         .script = {{0, joined({version38, securityTypes38({1})})},
                    {versionAndTypeBytes, joined({securityResult(1), failureReason("Connection rejected by user")}),
                     lateResult}},
         .clientWrites = joined({version38, u8({1})}),
         .kind = loginRefused,
         .reason = "VNCClient start: security type connection failed",
         .logged = {"3.8 Server told us that the Connection Failed due:Connection rejected by user"},
         .notLogged = {workaroundLine},
         .serverReason = "Connection rejected by user"},
        {.name = "Version38",
         .script = atOnce(joined({version38, noneAccepted38, desktop()})),
         .clientWrites = joined({version38, u8({1}), afterServerInit()}),
         .logged = {"Servername :peer desktop", "Server is little endian"}},
        {.name = "Version316AnswersAs33ButReadsTheResult",
         .script = atOnce(joined({text("RFB 003.016\n"), u32(1), securityResult(0), desktop()})),
         .clientWrites = joined({version33, afterServerInit()})},
        {.name = "Version40",
         .script = atOnce(joined({text("RFB 004.000\n"), noneAccepted38, desktop()})),
         .clientWrites = joined({version38, u8({1}), afterServerInit()})},
        {.name = "Version3889IsTiger",
         .script = atOnce(joined({text("RFB 003.889\n"), noneAccepted38, desktop()})),
         .clientWrites = joined({version38, u8({1}), afterServerInit()}),
         .serverType = "Mac (Tiger)"},
        {.name = "TigerOfferingType35IsLeopard",
         .script = atOnce(joined({text("RFB 003.889\n"), securityTypes38({35, 1}), securityResult(0), desktop()})),
         .clientWrites = joined({version38, u8({1}), afterServerInit()}),
         .serverType = "Mac (Leopard)"},
        {.name = "GarbageName",
         .script = atOnce(text("XYZ 003.008\n")),
         .clientWrites = {},
         .kind = connectionFailure,
         .reason = "VNCClient start: protocol name mismatch error"},
        {.name = "GarbageMajor",
         .script = atOnce(text("RFB 005.000\n")),
         .clientWrites = {},
         .kind = connectionFailure,
         .reason = "VNCClient start: major protocol version error"},
        {.name = "GarbageMinor",
         .script = atOnce(text("RFB 003.abc\n")),
         .clientWrites = {},
         .kind = connectionFailure,
         .reason = "VNCClient start: minor protocol version error"},
        {.name = "ClosedInVersion",
         .script = atOnce(text("RFB 003")),
         .closeAfterScript = true,
         .clientWrites = {},
         .kind = connectionFailure,
         .reason = label("setupProtocol", "version read error")},
        // Security types.
        {.name = "NoneWinsWheneverOffered",
         .script = atOnce(joined({version38, securityTypes38({30, 2, 1}), securityResult(0), desktop()})),
         .clientWrites = joined({version38, u8({1}), afterServerInit()})},
        {.name = "UnknownProtocolNameInAnswer",
         .script = atOnce(joined({version38, securityTypes38({30, 16, 2})})),
         .clientWrites = joined({version38, u8({0})}),
         .kind = connectionFailure,
         .reason = "VNCClient start: RFBSecurityTypeConnectionFailed failed",
         .logged =
             {"Could not reverse lookup protocol name Bogus in { \"Mac User Account\" = 30; \"VNC Password\" = 2; }"},
         .credentials = Dictionary{{"Protocol", "Bogus"}, {"Password", "secret"}}},
        {.name = "AnswerChoosesVNCAuthentication",
         .script = atOnce(joined({version38, securityTypes38({30, 16, 2})})),
         .closeAfterScript = true,
         .clientWrites = joined({version38, u8({2})}),
         .kind = connectionFailure,
         .reason = label("setupProtocol", "challenge read error"),
         .credentials = Dictionary{{"Protocol", "VNC Password"}, {"Password", "secret"}}},
        {.name = "MSLogonIsByte250",
         .script = atOnce(joined({version38, securityTypes38({250})})),
         .closeAfterScript = true,
         .clientWrites = joined({version38, u8({250})}),
         .kind = connectionFailure,
         .reason = label("setupProtocol", "security tokenfromserver error"),
         .credentials = Dictionary{{"Protocol", "Windows Logon"}}},
        {.name = "CancelledCredentials",
         .script = atOnce(joined({version38, securityTypes38({2})})),
         .clientWrites = version38,
         .kind = connectionFailure,
         .reason = "VNCClient start: User cancled login"},
        {.name = "Type35Only",
         .script = atOnce(joined({version38, securityTypes38({35})})),
         .clientWrites = version38,
         .kind = connectionFailure,
         .reason = "VNCClient start: No securitytypes avail",
         .serverType = "Mac (Leopard)"},
        {.name = "NoTypeOffered",
         .script = atOnce(joined({version38, securityTypes38({}), desktop()})),
         .clientWrites = joined({version38, u8({0x50}), afterServerInit()})},
        {.name = "UnknownType33",
         .script = atOnce(joined({version33, u32(16)})),
         .clientWrites = version33,
         .kind = connectionFailure,
         .reason = "VNCClient start: invalid security type (probably protocol mismatch  or server not in shared mode)",
         .logged = {"Sec type: 16"}},
        {.name = "Denied33",
         .script = atOnce(joined({version33, u32(0), failureReason("go away")})),
         .clientWrites = version33,
         .kind = connectionFailure,
         .reason = "VNCClient start: 3.3Server denied connection.",
         .logged = {"3.3 Server told us that the Connection Failed due:go away"},
         .serverReason = "go away"},
        {.name = "Denied33WithReasonTooLongToRead",
         .script = atOnce(joined({version33, u32(0), failureReason(std::string(10000, 'x'))})),
         .clientWrites = version33,
         .kind = connectionFailure,
         .reason = "VNCClient start: 3.3Server denied connection."},
        {.name = "Denied33ClosedBeforeReason",
         .script = atOnce(joined({version33, u32(0)})),
         .closeAfterScript = true,
         .clientWrites = version33,
         .kind = connectionFailure,
         .reason = "VNCClient start: 3.3Server denied connection.",
         .logged = {"Caught QBXConnectionException: " + label("setupProtocol", "3.3 reason length error")}},
        // Security results.
        {.name = "FailureResult33",
         .script = atOnce(joined({text("RFB 003.016\n"), u32(1), securityResult(1)})),
         .clientWrites = version33,
         .kind = loginRefused,
         .reason = "VNCClient start: security type connection failed",
         .logged = {"3.3 Server told us that the Connection Failed due to some security error."}},
        {.name = "FailureResult38WithReason",
         .script = atOnce(
             joined({version38, securityTypes38({1}), securityResult(1), failureReason("Too many security failures")})),
         .clientWrites = joined({version38, u8({1})}),
         .kind = loginRefused,
         .reason = "VNCClient start: security type connection failed",
         .logged = {"3.8 Server told us that the Connection Failed due:Too many security failures"},
         .serverReason = "Too many security failures"},
        {.name = "FailureResult38WithReasonTooLongToRead",
         .script = atOnce(
             joined({version38, securityTypes38({1}), securityResult(1), failureReason(std::string(10000, 'x'))})),
         .clientWrites = joined({version38, u8({1})}),
         .kind = loginRefused,
         .reason = "VNCClient start: security type connection failed"},
        {.name = "FailureResult38ClosedBeforeReason",
         .script = atOnce(joined({version38, securityTypes38({1}), securityResult(1)})),
         .closeAfterScript = true,
         .clientWrites = joined({version38, u8({1})}),
         .kind = loginRefused,
         .reason = "VNCClient start: security type connection failed",
         .logged = {"Caught QBXConnectionException: " + label("readSecurityResult", "3.8 reason length error")}},
        {.name = "FailureResult38WithoutReason",
         .script = atOnce(joined({version38, securityTypes38({1}), securityResult(1)})),
         .clientWrites = joined({version38, u8({1})}),
         .kind = loginRefused,
         .reason = "VNCClient start: security type connection failed",
         .logged = {"Caught QBXAuthenticationException: VNCClient start: 3.8 security type connection failed."}},
        {.name = "ClosedInSecurityResult",
         .script = atOnce(joined({version38, securityTypes38({1}), u8({0, 0})})),
         .closeAfterScript = true,
         .clientWrites = joined({version38, u8({1})}),
         .kind = connectionFailure,
         .reason = label("readSecurityResult", "read security response error")},
        {.name = "ClosedAfterVersion",
         .script = atOnce(version38),
         .closeAfterScript = true,
         .clientWrites = version38,
         .kind = connectionFailure,
         .reason = label("setupProtocol", "3.8 numberofsupportedtypes read error")},
        {.name = "ClosedInTypeList",
         .script = atOnce(joined({version38, u8({3, 30})})),
         .closeAfterScript = true,
         .clientWrites = version38,
         .kind = connectionFailure,
         .reason = label("setupProtocol", "3.8 singletype read error")},
        // ServerInit.
        {.name = "ClosedInServerInit",
         .script = atOnce(joined({version38, noneAccepted38, u8({0, 100, 0})})),
         .closeAfterScript = true,
         .clientWrites = joined({version38, u8({1, 1})}),
         .kind = connectionFailure,
         .reason = "VNCClient start: serverinitialisation write error"},
        {.name = "Smallest16x16",
         .script = atOnce(joined({version38, noneAccepted38, desktop(16, 16)})),
         .clientWrites = joined({version38, u8({1}), afterServerInit(16, 16)}),
         .framebuffer = "16x16@32 bit"},
        {.name = "Narrow15x600",
         .script = atOnce(joined({version38, noneAccepted38, desktop(15, 600)})),
         .clientWrites = joined({version38, u8({1, 1})}),
         .kind = connectionFailure,
         .reason = "VNCClient start: server send invalid framebuffer size 15 x 600"},
        {.name = "Name1023",
         .script = atOnce(joined({version38, noneAccepted38, desktop(100, 50, standard32(), std::string(1023, 'n'))})),
         .clientWrites = joined({version38, u8({1}), afterServerInit()}),
         .logged = {"Servername :" + std::string(1023, 'n')}},
        {.name = "Name1024",
         .script = atOnce(joined({version38, noneAccepted38, desktop(100, 50, standard32(), std::string(1024, 'n'))})),
         .clientWrites = joined({version38, u8({1, 1})}),
         .kind = connectionFailure,
         .reason = "VNCClient start: servername too long 1024 >1023"},
        {.name = "EmptyName",
         .script = atOnce(joined({version38, noneAccepted38, desktop(100, 50, standard32(), "")})),
         .clientWrites = joined({version38, u8({1}), afterServerInit()}),
         .logged = {"Servername :"}},
        {.name = "QEMUGetsNoPixelformatChange",
         .script = atOnce(joined({version38, noneAccepted38, desktop(100, 50, standard32(), "QEMU (guest)")})),
         .clientWrites =
             joined({version38, u8({1}), afterServerInit(100, 50, sent32(), setEncodings({1, -223, -224, 0}))})},
        {.name = "BigEndianServer",
         .script = atOnce(
             joined({version38, noneAccepted38, desktop(100, 50, format(32, 24, 1, 1, 255, 255, 255, 16, 8, 0))})),
         .clientWrites = joined({version38, u8({1}), afterServerInit()}),
         .logged = {"Server is big endian"}},
        // SetEncodings.
        {.name = "EncodingTypesInOrder",
         .script = atOnce(joined({version38, noneAccepted38, desktop()})),
         .clientWrites = joined(
             {version38, u8({1}), afterServerInit(100, 50, sent32(), setEncodings({16, 5, 1, -223, -258, -224, 0}))}),
         .settings = {{"encodingtypes", Array{Dictionary{{"name", "zrle"}}, Dictionary{{"name", "zlib"}, {"use", 0}},
                                              Dictionary{{"name", "hextile"}, {"use", 1}}}}}},
        {.name = "UnknownEncodingName",
         .script = atOnce(joined({version38, noneAccepted38, desktop()})),
         .clientWrites = joined({version38, u8({1, 1, 2, 0, 0, 6})}),
         .kind = connectionFailure,
         .reason = "VNCClient start: (supportedencodings) encoding not known",
         .logged = {"encoding not known:Bogus"},
         .settings = {{"encodingtypes", Array{Dictionary{{"name", "Bogus"}}}}}},
        // The pixel format asked for.
        {.name = "EightBitServerIsAskedFor16",
         .script = atOnce(joined({version38, noneAccepted38, desktop(100, 50, format(8, 8, 0, 1, 7, 7, 3, 0, 3, 6))})),
         .clientWrites =
             joined({version38, u8({1}), afterServerInit(100, 50, format(16, 16, 0, 1, 31, 31, 31, 10, 5, 0))}),
         .logged =
             {"The current version only supports 16 and 32 bit pixel modes. You were connecting to a server with 8/8.",
              "asking server for 16 bit then", "asking server for 16 bit"},
         .framebuffer = "100x50@16 bit"},
        {.name = "Choice16Bit",
         .script = atOnce(joined({version38, noneAccepted38, desktop()})),
         .clientWrites =
             joined({version38, u8({1}), afterServerInit(100, 50, format(16, 16, 0, 1, 31, 31, 31, 10, 5, 0))}),
         .settings = {{"colordepthindex", ProtocolRig::colourDepthIndex("16 bit")}},
         .framebuffer = "100x50@16 bit"},
        {.name = "Choice32BitFrom565",
         .script =
             atOnce(joined({version38, noneAccepted38, desktop(100, 50, format(16, 16, 0, 1, 31, 63, 31, 11, 5, 0))})),
         .clientWrites = joined({version38, u8({1}), afterServerInit()}),
         .logged = {"asking server for 32 bit"}},
        {.name = "ServerDecides565",
         .script =
             atOnce(joined({version38, noneAccepted38, desktop(100, 50, format(16, 16, 0, 1, 31, 63, 31, 11, 5, 0))})),
         .clientWrites =
             joined({version38, u8({1}), afterServerInit(100, 50, format(16, 16, 0, 1, 31, 63, 31, 11, 5, 0))}),
         .settings = {{"colordepthindex", ProtocolRig::colourDepthIndex("Server decides")}},
         .framebuffer = "100x50@16 bit",
         .shader = 565},
        {.name = "ServerDecidesOtherChannelOrderInTrueColour",
         .script = atOnce(
             joined({version38, noneAccepted38, desktop(100, 50, format(32, 24, 1, 0, 255, 255, 255, 0, 8, 16))})),
         .clientWrites =
             joined({version38, u8({1}), afterServerInit(100, 50, format(32, 32, 0, 1, 255, 255, 255, 0, 8, 16))}),
         .settings = {{"colordepthindex", ProtocolRig::colourDepthIndex("Server decides")}},
         .shader = 0x20626772},
        {.name = "ServerDecides24BitPixelsBecome32",
         .script = atOnce(
             joined({version38, noneAccepted38, desktop(100, 50, format(24, 24, 0, 1, 255, 255, 255, 16, 8, 0))})),
         .clientWrites = joined({version38, u8({1}), afterServerInit()}),
         .logged = {"asking server for 32 bit"},
         .settings = {{"colordepthindex", ProtocolRig::colourDepthIndex("Server decides")}}},
        {.name = "ServerDecidesDepth16In32BitPixelsBecomes32",
         .script =
             atOnce(joined({version38, noneAccepted38, desktop(100, 50, format(32, 16, 0, 1, 31, 63, 31, 11, 5, 0))})),
         .clientWrites = joined({version38, u8({1}), afterServerInit()}),
         .settings = {{"colordepthindex", ProtocolRig::colourDepthIndex("Server decides")}}},
    };
    // A function-local static, built on the first call and kept for the rest of the run, so the
    // reference ValuesIn gets stays valid.
    return cases;
}

class HandshakeTest : public testing::TestWithParam<HandshakeCase> {
protected:
    // Every case starts with silent login on and connectionException set to the login-refused
    // kind, so the failure checks can see the handshake remove or keep them; a case's own settings
    // replace these key by key.
    static Dictionary settingsFor(const HandshakeCase& scripted) {
        Dictionary settings{{HostSettingsKeys::hostName, "rfb.example"},
                            {HostSettingsKeys::silentLogin, true},
                            {HostSettingsKeys::connectionException, QBXAuthenticationException::kindName}};
        for (const auto& [key, value] : scripted.settings) settings.insert_or_assign(key, value);
        return settings;
    }
};

TEST_P(HandshakeTest, WritesAndEndsAsScripted) {
    const HandshakeCase& scripted = GetParam();
    // The rig connects the engine to a server playing the script and hands it these settings.
    ProtocolRig rig(scripted.script, scripted.closeAfterScript, settingsFor(scripted));
    // Cases without credentials leave the answer empty, which CancelledCredentials expects to end
    // as a connection failure.
    rig.application.answerCredentialsWith(scripted.credentials);
    platform::LogCapture capture;

    // The whole handshake runs in this call; its result is true only on success.
    const bool succeeded = rig.engine->setupProtocol();

    const std::vector<std::string> messages = engineMessages(capture);
    // Success exactly when the case names no failure kind.
    EXPECT_EQ(succeeded, scripted.kind == nullptr);
    // Checked for both outcomes; the failing Type35Only case still expects Mac (Leopard).
    EXPECT_EQ(rig.engine->serverType(), scripted.serverType);
    for (const std::string& line : scripted.logged) {
        EXPECT_NE(std::find(messages.begin(), messages.end(), line), messages.end()) << "not logged: " << line;
    }
    for (const std::string& line : scripted.notLogged) {
        EXPECT_EQ(std::find(messages.begin(), messages.end(), line), messages.end()) << "logged: " << line;
    }
    const Dictionary& settings = *rig.settings;
    // On success the framebuffer matches the ServerInit size and the pixel format asked for, e.g.
    // "640x480@32 bit", and both settings keys stay.
    if (succeeded) {
        EXPECT_EQ(rig.screen->description(), scripted.framebuffer);
        EXPECT_EQ(rig.screen->shader(), scripted.shader);
        EXPECT_TRUE(settings.contains(HostSettingsKeys::silentLogin));
        EXPECT_TRUE(settings.contains(HostSettingsKeys::connectionException));
    } else {
        // The prefix of a failure line, e.g. "Caught QBXAuthenticationException: ".
        const std::string caught = std::string("Caught ") + scripted.kind + ": ";
        // The handshake's own handler logs last; a security result may log an inner failure first.
        const auto failure = std::find_if(messages.rbegin(), messages.rend(),
                                          [&](const std::string& line) { return line.starts_with(caught); });
        // Stops the test here if no such line exists, since the reason check below would have
        // nothing to read.
        ASSERT_NE(failure, messages.rend()) << "no " << caught;
        // Cases without a reason check only that the failure line exists.
        if (scripted.reason) {
            EXPECT_EQ(failure->substr(caught.size()), *scripted.reason);
        }
        // Any failure removes silent login, so the next credentials request shows its panel, as
        // CredentialsRequestTest ties showPanel to that key.
        EXPECT_FALSE(settings.contains(HostSettingsKeys::silentLogin));
        const auto recorded = settings.find(HostSettingsKeys::connectionException);
        // Only a refused login keeps connectionException, with that kind as its value; a
        // connection failure removes the entry settingsFor put there.
        if (scripted.kind == std::string(loginRefused)) {
            ASSERT_NE(recorded, settings.end());
            EXPECT_EQ(recorded->second.toString(), loginRefused);
        } else {
            EXPECT_EQ(recorded, settings.end());
        }
        // A failed handshake never leaves the status connected; the foreign-exception test checks
        // it becomes ended.
        EXPECT_NE(rig.connection->clientstruct()->connectionstatus.load(), ConnectionStatus::connected);
        // Every failure records handshakeFailure; its serverReason stays empty unless the server's
        // reason was read, so a 10000-byte reason leaves it empty.
        ASSERT_TRUE(rig.engine->handshakeFailure().has_value());
        EXPECT_EQ(rig.engine->handshakeFailure()->serverReason, scripted.serverReason);
    }
    // Ending the connection first lets the server collect everything the client wrote before the
    // bytes are compared.
    ASSERT_TRUE(rig.endConnection());
    // Compared byte for byte, so a message sent early, late, twice or not at all fails the case.
    EXPECT_EQ(rig.server.received(), scripted.clientWrites);
}

// Each case's name becomes its test name.
INSTANTIATE_TEST_SUITE_P(Scripts, HandshakeTest, testing::ValuesIn(handshakeCases()),
                         [](const testing::TestParamInfo<HandshakeCase>& info) {
                             return std::string(info.param.name);
                         });

// The credentials request names the host, asks with the offered types' descriptors in the
// server's order, binds a stored login to the host's addresses and port, and shows the panel
// exactly when the host settings carry no silent login.
class CredentialsRequestTest : public testing::TestWithParam<bool> {};

// The server offers types 30, 16, 2 and 250 and no credentials answer is scripted, so the
// handshake fails after its single request.
TEST_P(CredentialsRequestTest, AsksForTheOfferedTypes) {
    const bool silentLogin = GetParam();
    Dictionary settings{{HostSettingsKeys::hostName, "rfb.example"},
                        {HostSettingsKeys::networkAddresses, "10.0.0.5, rfb.example"},
                        {HostSettingsKeys::portNumber, 1}};
    // Silent login is added only for the Silent instance, so showPanel must be true exactly for
    // Panel.
    if (silentLogin) settings.emplace(HostSettingsKeys::silentLogin, true);
    ProtocolRig rig(atOnce(joined({version38, securityTypes38({30, 16, 2, 250})})), false, settings);

    EXPECT_FALSE(rig.engine->setupProtocol());

    const auto requests = rig.application.credentialsRequests();
    // One request, however many types are offered.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].itemName, "rfb.example");
    EXPECT_EQ(requests[0].title, std::nullopt);
    EXPECT_EQ(requests[0].showPanel, !silentLogin);
    EXPECT_EQ(requests[0].destination.networkAddresses, "10.0.0.5, rfb.example");
    // The port setting 1 reaches the destination as 5901, that is 5900 plus it.
    EXPECT_EQ(requests[0].destination.portNumber, 5901);
    std::vector<std::string> offered;
    for (const auto& descriptor : requests[0].credentialTypes) {
        // Each descriptor is read by its protocol name; type 16 yields none, as the
        // UnknownProtocolNameInAnswer log maps only 30 and 2, so three names remain.
        offered.push_back(descriptor.find(CredentialsProvider::protocolKey)->toString());
    }
    EXPECT_EQ(offered, (std::vector<std::string>{"VNC Password", "Mac User Account", "Windows Logon"}));
}

// Names the two instances Silent and Panel.
INSTANTIATE_TEST_SUITE_P(SilentLogin, CredentialsRequestTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "Silent" : "Panel"; });

// Every write of the client as the record it makes on a socket that keeps write boundaries.
std::vector<Bytes> writesOn(int recordingEnd) {
    std::vector<Bytes> writes;
    // A record larger than this 65536-byte buffer would come back cut to that size, since
    // SOCK_SEQPACKET drops the rest of a record.
    Bytes record(1 << 16);
    for (;;) {
        const ssize_t got = ::recv(recordingEnd, record.data(), record.size(), MSG_DONTWAIT);
        // With MSG_DONTWAIT, recv returns -1 once nothing is queued, ending the list; 0 ends it
        // too when the other end is closed.
        if (got <= 0) return writes;
        // Keeps only the got bytes this record held.
        writes.emplace_back(record.begin(), record.begin() + got);
    }
}

// SetEncodings, SetPixelFormat and the first update request go out as one write, so that TCP
// does not hold the later ones back until the server acknowledges the first. The engine writes
// here into a socket that keeps each write a record of its own; it reads the server as usual.
TEST(HandshakeWritesTest, AnnouncementsAndFirstRequestLeaveInOneWrite) {
    int ends[2] = {-1, -1};
    // SOCK_SEQPACKET keeps each send a record of its own, so writesOn sees the client's writes one
    // by one.
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, ends), 0);
    // ends[0] is closed when the test ends; ends[1] goes to the engine as its write handle.
    const platform::testpeers::UniqueFd recordingEnd(ends[0]);
    // The whole script goes at once because the client's bytes now reach the recording end, so the
    // scripted server receives none of them to wait on.
    ProtocolRig rig(atOnce(joined({version38, noneAccepted38, desktop()})), false);
    // Only writes are redirected; reads still come from the scripted server.
    rig.connection->clientstruct()->connectionwritehandle = ends[1];

    ASSERT_TRUE(rig.engine->setupProtocol());

    // Version, security type and ClientInit leave as writes of their own; SetEncodings,
    // SetPixelFormat and the update request must form the fourth.
    EXPECT_EQ(writesOn(recordingEnd.get()),
              (std::vector<Bytes>{version38, u8({1}), u8({1}),
                                  joined({setEncodingsWithoutSettings(), setPixelFormat(sent32()),
                                          updateRequest(false, 100, 50)})}));
}

// An exception that is not the engine's own, here from the application, ends the handshake
// like a connection failure instead of leaving the connection thread.
TEST(HandshakeBoundaryTest, ForeignExceptionEndsTheHandshakeAsConnectionFailure) {
    // The server offers only type 2, so the handshake must ask the application for credentials.
    ProtocolRig rig(
        atOnce(joined({version38, securityTypes38({2})})), false,
        {{HostSettingsKeys::silentLogin, true}, {HostSettingsKeys::connectionException, "QBXAuthenticationException"}});
    // The credentials request throws with this message instead of answering.
    rig.application.failCredentialsRequestWith("the keyring went away");
    platform::LogCapture capture;

    // The handshake returns false instead of letting the exception out.
    EXPECT_FALSE(rig.engine->setupProtocol());

    const auto messages = engineMessages(capture);
    // The foreign message is logged as a connection failure's reason.
    EXPECT_NE(std::find(messages.begin(), messages.end(), "Caught QBXConnectionException: the keyring went away"),
              messages.end());
    // Both keys are removed, connectionException included, as for any connection failure.
    EXPECT_FALSE(rig.settings->contains(HostSettingsKeys::silentLogin));
    EXPECT_FALSE(rig.settings->contains(HostSettingsKeys::connectionException));
    // Unlike the scripted failures, which only check for not connected, this one requires ended.
    EXPECT_EQ(rig.connection->clientstruct()->connectionstatus.load(), ConnectionStatus::ended);
}

// The answer is mapped back to a type through the descriptors' protocol names, so a descriptor
// without one cannot be offered.
TEST(HandshakeBoundaryTest, DescriptorWithoutProtocolNameFailsTheHandshake) {
    ProtocolRig rig(atOnce(joined({version38, securityTypes38({2})})), false);
    // Type 2's descriptor has fields but no protocol name.
    rig.application.setAuthenticationMethods({{"2", Dictionary{{CredentialsProvider::fieldsKey, Array{}}}}});
    platform::LogCapture capture;

    EXPECT_FALSE(rig.engine->setupProtocol());

    // No request is made: the check fails before the application is asked.
    EXPECT_TRUE(rig.application.credentialsRequests().empty());
    const auto messages = engineMessages(capture);
    EXPECT_NE(std::find(messages.begin(), messages.end(),
                        "Caught QBXConnectionException: no protocol name for security type 2"),
              messages.end());
}

}  // namespace
}  // namespace teleskiff
