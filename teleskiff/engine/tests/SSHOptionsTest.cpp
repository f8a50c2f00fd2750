/*
 * Checks, case by case, how SSHOptions turns a host's ssh options text into the ssh command line
 * and the login name. Each OptionsCase splits its text with SSHOptions::split and builds options
 * for tunnel port 43210 with fallback user "me". It then compares programArguments for server port
 * 5901 and host "server.example", the login name, and the messages captured in the log. Expected
 * command lines are joined from the fixed prefix, the default forward, the user's options and the
 * "--" host tail, so a case spells out only what differs.
 */
#include "SSHOptions.h"

#include "LogCapture.h"
#include "LoggedMessages.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using Strings = std::vector<std::string>;

// The local port that replaces the local port of the first parsable -L forward, and the local end
// of the default forward.
constexpr std::uint16_t tunnelPort = 43210;
constexpr std::uint16_t serverPort = 5901;

// What comes before the default forward in every command line.
const Strings fixedArguments{"-N", "-T", "-o", "ConnectTimeout=60", "-o", "ExitOnForwardFailure=yes", "-e", "none",
                             "-o", "PermitLocalCommand=yes", "-o", "LocalCommand=/bin/sh -c 'echo Connected.'"};
// Follows from tunnelPort and serverPort. A case leaves it out of its expected line whenever the
// user's own -L is parsed and takes its place.
const Strings defaultForward{"-L", "43210:127.0.0.1:5901"};

// Concatenates the parts in order; e.g. joined({{"-C"}, {"-v"}}) gives {"-C", "-v"}.
Strings joined(std::initializer_list<Strings> parts) {
    Strings all;
    for (const Strings& part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

struct OptionsCase {
    const char* name;
    const char* sshoptions;   // the host's value, split as the transport splits it
    Strings programArguments; // after the program name, for host "server.example"
    const char* loginName;    // the user for the password item ("me" when the options name none)
    // Log messages expected in order; empty when nothing may be logged.
    Strings logged;
};

// Lets gtest print a failing case by its name instead of its raw bytes.
void PrintTo(const OptionsCase& example, std::ostream* out) { *out << example.name; }

class SSHOptionsTest : public testing::TestWithParam<OptionsCase> {};

TEST_P(SSHOptionsTest, BuildsTheProgramArguments) {
    const OptionsCase& example = GetParam();
    // Capture starts before the options are built, so a message from building or querying them is
    // recorded.
    platform::LogCapture log;

    const SSHOptions options(SSHOptions::split(example.sshoptions), tunnelPort, "me");

    EXPECT_EQ(options.programArguments(serverPort, "server.example"), example.programArguments);
    EXPECT_EQ(options.loginName(), example.loginName);
    EXPECT_EQ(loggedMessages(log), example.logged);
}

// Ends every command line; "--" keeps the host name from being read as an option.
const Strings toHost{"--", "server.example"};

// The cases show the rules. The first parsable -L, joined or separate, gets local port 43210 and
// replaces the default forward; later -L forwards pass unchanged. An -L with a bind address or
// with no value is dropped with a log line, and the default forward stays. -l sets the login name
// whether joined or separate, and a bare -l is dropped. Test names come from OptionsCase::name, so
// each must be a unique identifier.
INSTANTIATE_TEST_SUITE_P(
    Cases, SSHOptionsTest,
    testing::Values(
        OptionsCase{"NoOptionFromAnEmptyValue", "", joined({fixedArguments, defaultForward, toHost}), "me", {}},
        OptionsCase{"OnlyBlanksGiveNoOption", "  ", joined({fixedArguments, defaultForward, toHost}), "me", {}},
        OptionsCase{"PlainOptionsFollowTheDefaultForward", "-C -p 2222",
                    joined({fixedArguments, defaultForward, {"-C", "-p", "2222"}, toHost}), "me", {}},
        OptionsCase{"RepeatedAndTrailingBlanksGiveNoEmptyOption", "-C  -v ",
                    joined({fixedArguments, defaultForward, {"-C", "-v"}, toHost}), "me", {}},
        OptionsCase{"ForwardTakesTheTunnelPort", "-L 5999:localhost:5900 -C",
                    joined({fixedArguments, {"-L", "43210:localhost:5900", "-C"}, toHost}), "me", {}},
        OptionsCase{"JoinedForwardTakesTheTunnelPort", "-L5999:localhost:5900",
                    joined({fixedArguments, {"-L", "43210:localhost:5900"}, toHost}), "me", {}},
        OptionsCase{"SecondForwardPassesUnchanged", "-L 1:a:2 -L 3:b:4",
                    joined({fixedArguments, {"-L", "43210:a:2", "-L", "3:b:4"}, toHost}), "me", {}},
        OptionsCase{"ForwardWithBindAddressIsDropped", "-L 127.0.0.1:5999:localhost:5900 -C",
                    joined({fixedArguments, defaultForward, {"-C"}, toHost}), "me",
                    {"Was not able to parse -L option: 127.0.0.1:5999:localhost:5900 - ignoring"}},
        OptionsCase{"ForwardWithoutValueIsDropped", "-C -L", joined({fixedArguments, defaultForward, {"-C"}, toHost}), "me",
                    {"Was not able to parse -L option:  - ignoring"}},
        OptionsCase{"BadForwardLeavesTheNextOneToRewrite", "-L2:x -L 5999:localhost:5900",
                    joined({fixedArguments, {"-L", "43210:localhost:5900"}, toHost}), "me",
                    {"Was not able to parse -L option: 2:x - ignoring"}},
        OptionsCase{"SeparateLoginName", "-l bob", joined({fixedArguments, defaultForward, {"-l", "bob"}, toHost}), "bob", {}},
        OptionsCase{"JoinedLoginName", "-lbob", joined({fixedArguments, defaultForward, {"-lbob"}, toHost}), "bob", {}},
        OptionsCase{"MissingLoginNameIsDropped", "-C -l", joined({fixedArguments, defaultForward, {"-C"}, toHost}), "me",
                    {"Was not able to parse -l option:  - ignoring"}}),
    [](const testing::TestParamInfo<OptionsCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace teleskiff
