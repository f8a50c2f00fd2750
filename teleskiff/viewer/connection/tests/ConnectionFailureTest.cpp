// What the host list and the alert say when a connection attempt fails.

#include "ConnectionFailure.h"

#include "QBXAuthenticationException.h"
#include "QBXConnectionException.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>

namespace teleskiff {
namespace {

// One row of the table: the name names the generated test and is what PrintTo shows, and `text` is
// what the user is told, or nullopt when nothing is to be shown.
struct HandshakeCase {
    const char* name;
    VNCProtocol::HandshakeFailure failure;
    std::optional<std::string> text;
};

// Gives gtest the case's name to print in failure messages, so a failing case is named rather than
// dumped as bytes.
void PrintTo(const HandshakeCase& value, std::ostream* out) { *out << value.name; }

class HandshakeFailureTextTest : public testing::TestWithParam<HandshakeCase> {};

TEST_P(HandshakeFailureTextTest, SaysWhatHappenedInTheProgramsWords) {
    // The text is chosen from the failure's kind and message; its third field, the server's
    // reason, only adds a bracketed tail.
    EXPECT_EQ(ConnectionFailure::ofHandshake(GetParam().failure), GetParam().text);
}

// Both authentication cases share this message and differ only by the reason, so the reason alone
// decides whether a bracketed part follows.
const std::string refused = "VNCClient start: security type connection failed";

// Each case's name becomes its test name, so the names must stay unique and made of letters only.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandshakeFailureTextTest,
    testing::Values(
        HandshakeCase{"RefusedWithoutAReason", {QBXAuthenticationException::kindName, refused, ""}, "Authentication failed"},
        HandshakeCase{"RefusedWithTheServersReason",
                      {QBXAuthenticationException::kindName, refused, "Authentication failure"},
                      "Authentication failed (Authentication failure)"},
        HandshakeCase{"ServersReasonIsOneLineOfPlainText",
                      {QBXAuthenticationException::kindName, refused, "  two\nlines\x1b[31m\t "},
                      "Authentication failed (two lines [31m)"},
        // An address the server has blocked after too many failed logins, a server full up.
        HandshakeCase{"TurnedAwayWithTheServersReason",
                      {QBXConnectionException::kindName, VNCProtocol::serverDeniedReason, "Too many security failures"},
                      "The server refused the connection (Too many security failures)"},
        HandshakeCase{"TurnedAwayWithoutAReason", {QBXConnectionException::kindName, VNCProtocol::serverDeniedReason, ""},
                      "The server refused the connection"},
        HandshakeCase{"CancelledIsNoFailure", {QBXConnectionException::kindName, VNCProtocol::userCancelledReason, ""},
                      std::nullopt},
        HandshakeCase{"AnythingElse",
                      {QBXConnectionException::kindName, "VNCClient start: protocol name mismatch error", ""},
                      "Handshake failed"}),
    [](const testing::TestParamInfo<HandshakeCase>& info) { return std::string(info.param.name); });

// A non-empty transport reason is shown as it is; only an empty one falls back to the hosts tried.
TEST(ConnectFailureTextTest, TheTransportsReasonOrElseTheHostsItTried) {
    EXPECT_EQ(ConnectionFailure::ofConnect("Connection refused", {"127.0.0.1"}), "Connection refused");
    // With no reason the host list is joined with ", " after "Could not connect to ".
    EXPECT_EQ(ConnectionFailure::ofConnect("", {"10.0.0.5", "office"}), "Could not connect to 10.0.0.5, office");
}

// A server may send up to 9999 bytes of reason: the text stays short, and a character the cut
// falls into goes whole.
TEST(ServerTextTest, LongReasonsAreCutBetweenCharacters) {
    // The two-byte UTF-8 character starts at the last allowed byte and ends one past the limit, so
    // it cannot fit.
    const std::string reason = std::string(ConnectionFailure::longestServerReason - 1, 'x') + "\xc3\xa9" + "tail";
    const std::string plain = ConnectionFailure::plainServerText(reason);
    // Only the x's remain: the straddling character goes whole, and "tail" after it goes too.
    EXPECT_EQ(plain, std::string(ConnectionFailure::longestServerReason - 1, 'x'));
    // Short text with multi-byte characters comes back unchanged: those bytes are not taken for
    // control characters.
    EXPECT_EQ(ConnectionFailure::plainServerText("d\xc3\xa9j\xc3\xa0 vu"), "d\xc3\xa9j\xc3\xa0 vu");
}

}  // namespace
}  // namespace teleskiff
