/*
 * Drives SSHSubTask against a fake ssh program. Each test writes a shell script named ssh into a
 * scratch bin folder placed first on PATH, sets up a tunnel to server.example port 5901 with local
 * port 43210, and calls launch. The script's output decides the launch, and its prompts are
 * answered by ScriptedCredentials. The arguments it got and the answers it read are then read back
 * from files in the scratch folder. Later tests cover the chosen local port, failures before any
 * outcome, and the child ending on its own, by terminate, on the quit notification and on
 * destruction.
 */
#include "SSHSubTask.h"

#include "ChildProcessChecks.h"
#include "LogCapture.h"
#include "LoggedMessages.h"
#include "NotificationCenter.h"
#include "SSHOptions.h"
#include "ScopedEnvironment.h"
#include "ScratchFolder.h"
#include "ScriptedCredentials.h"
#include "TunnelExitRecorder.h"

#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <ostream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace teleskiff {
namespace {

using namespace std::chrono_literals;
using Strings = std::vector<std::string>;
using Request = ScriptedCredentials::PasswordRequest;

// The texts every password or passphrase request must carry; compared through the Request values
// below.
constexpr const char* passwordText = "Type in the ssh Password for the remote host";
constexpr const char* passphraseText = "Type in the passphrase for your local keyfile.";
// The fake programs end their set-up well within this; a broken watch would run into it.
constexpr auto setUpTimeout = 10s;

// Reads a whole file as bytes. A file that does not exist gives an empty string, so programRead()
// is "" when the script read nothing.
std::string textOf(const std::filesystem::path& file) {
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream text;
    text << stream.rdbuf();
    return text.str();
}

// A fake ssh program first on the PATH: a shell script that records its arguments, one a line, in
// "$DIR/arguments", and then does what the test says. Answers it reads it appends to "$DIR/read".
class FakeSshTest : public testing::Test {
protected:
    // The fake bin folder goes before the inherited PATH, so looking up "ssh" finds the script
    // first; path_ puts the old PATH back when the fixture ends.
    void SetUp() override {
        std::filesystem::create_directory(scratch_.path() / "bin");
        const char* path = std::getenv("PATH");
        path_ = std::make_unique<ScopedEnvironment>("PATH", (scratch_.path() / "bin").string() + ":" + (path ? path : ""));
    }

    // Every script first sets DIR to the scratch folder, inside single quotes, and writes each
    // argument on its own line; only then does it run the test's body.
    void installFakeSsh(const std::string& body) {
        const std::filesystem::path program = scratch_.path() / "bin" / "ssh";
        std::ofstream(program) << "#!/bin/sh\nDIR='" << scratch_.path().string() << "'\n"
                               << "printf '%s\\n' \"$@\" >\"$DIR/arguments\"\n"
                               << body << "\n";
        // Owner read, write and execute, so the script can be run as a program.
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
    }

    // Options are set only when some are given, so an empty string leaves the tunnel's own
    // arguments as they are.
    std::unique_ptr<SSHSubTask> tunnelAnsweredBy(ScriptedCredentials& credentials, const std::string& sshoptions = "") {
        auto tunnel = std::make_unique<SSHSubTask>(&credentials);
        tunnel->setRemoteHostname("server.example");
        tunnel->setRemoteTunnelPort(5901);
        tunnel->setLocalTunnelPort(43210);
        if (!sshoptions.empty()) tunnel->setArguments(SSHOptions::split(sshoptions));
        tunnel->setSetUpTimeout(setUpTimeout);
        return tunnel;
    }

    // One entry per line of the arguments file, in the order the script printed them.
    Strings programArguments() const {
        Strings lines;
        std::istringstream text(textOf(scratch_.path() / "arguments"));
        for (std::string line; std::getline(text, line);) lines.push_back(line);
        return lines;
    }
    std::string programRead() const { return textOf(scratch_.path() / "read"); }
    std::filesystem::path file(const char* name) const { return scratch_.path() / name; }

    platform::testpeers::ScratchFolder scratch_;
    std::unique_ptr<ScopedEnvironment> path_;
    platform::LogCapture log_;
    // No scripted answers: every password request is cancelled and every yes/no question is
    // answered No.
    ScriptedCredentials noAnswers_{{}, {}};
};

// --- The outcome texts: each decides at once, while the program still runs. -----------------

struct OutcomeCase {
    const char* text;
    bool launches;
};

void PrintTo(const OutcomeCase& example, std::ostream* out) { *out << example.text; }

class FakeSshOutcomeTest : public FakeSshTest, public testing::WithParamInterface<OutcomeCase> {};

TEST_P(FakeSshOutcomeTest, TextDecidesTheLaunch) {
    // The script prints a warning line, then the outcome text through printf %s, both with CRLF
    // endings, and keeps running; so the text alone must decide the launch.
    installFakeSsh(std::string("printf 'Warning: something\\r\\nhost: %s\\r\\n' '") + GetParam().text + "'\nexec sleep 30");
    auto tunnel = tunnelAnsweredBy(noAnswers_);

    EXPECT_EQ(tunnel->launch(), GetParam().launches);
    EXPECT_EQ(wasLogged(log_, "Could not create tunnel."), !GetParam().launches);
    EXPECT_TRUE(tunnel->isRunning()) << "a failed launch leaves ending the program to the transport";
}

// Only "Connected.", the LocalCommand's echo, launches; each other text is one the tunnel must
// treat as failure. Names are Text0, Text1 and so on, by index, because the texts are not
// identifiers.
INSTANTIATE_TEST_SUITE_P(
    Texts, FakeSshOutcomeTest,
    testing::Values(OutcomeCase{"Connected.", true}, OutcomeCase{"Permission denied (publickey).", false},
                    OutcomeCase{"connect to host x port 22: Connection refused", false},
                    OutcomeCase{"connect to host x port 22: No route to host", false},
                    OutcomeCase{"Host key verification failed.", false},
                    OutcomeCase{"Please contact your system administrator.", false},
                    OutcomeCase{"Could not resolve hostname x: Name or service not known", false},
                    OutcomeCase{"Received disconnect from x port 22:2: Bye", false},
                    OutcomeCase{"Too many authentication failures", false},
                    OutcomeCase{"nodename nor servname provided, or not known", false}),
    [](const testing::TestParamInfo<OutcomeCase>& info) { return "Text" + std::to_string(info.index); });

// --- Prompts answered through the application. ------------------------------------------------

struct PromptCase {
    const char* name;
    const char* sshoptions;
    const char* script;
    // Answers to password requests, in order; nullopt cancels the request.
    std::vector<std::optional<std::string>> passwords;
    std::vector<bool> questionAnswers;
    const char* questionShown;  // a part of the question's text, or null when none is asked
    std::vector<Request> requests;
    const char* programRead;  // every line the program read, in order
    bool launches;
};

void PrintTo(const PromptCase& example, std::ostream* out) { *out << example.name; }

class FakeSshPromptTest : public FakeSshTest, public testing::WithParamInterface<PromptCase> {};

TEST_P(FakeSshPromptTest, AnswersThroughTheApplication) {
    const PromptCase& example = GetParam();
    installFakeSsh(example.script);
    ScriptedCredentials credentials(example.passwords, example.questionAnswers);
    auto tunnel = tunnelAnsweredBy(credentials, example.sshoptions);

    EXPECT_EQ(tunnel->launch(), example.launches);

    EXPECT_EQ(credentials.passwordRequests(), example.requests);
    const auto questions = credentials.questions();
    // Only host-key cases ask a question, and then exactly one, titled "ssh alert" and showing the
    // script's prompt form.
    if (example.questionShown) {
        ASSERT_EQ(questions.size(), 1u);
        EXPECT_EQ(questions[0].title, "ssh alert");
        EXPECT_NE(questions[0].text.find(example.questionShown), std::string::npos) << questions[0].text;
    } else {
        EXPECT_TRUE(questions.empty());
    }
    EXPECT_EQ(programRead(), example.programRead);
    // No non-empty password may reach the log; an empty one is skipped, since every text contains
    // it.
    for (const auto& password : example.passwords) {
        if (password && !password->empty()) {
            EXPECT_FALSE(log_.containsText(*password)) << "a secret was logged";
        }
    }
}

// Each script asks like ssh does: with echo off for secrets, the host-key question with echo on.
constexpr const char* hostKeyScript = R"(printf "The authenticity of host 'server.example' can't be established.\r\n"
printf 'Are you sure you want to continue connecting %s? ' "$FORM"
read answer; printf '%s\n' "$answer" >>"$DIR/read"
if [ "$answer" = yes ]; then echo Connected.; else echo 'Host key verification failed.'; fi
exec sleep 30)";

std::string hostKeyQuestion(const char* form) { return std::string("FORM='") + form + "'\n" + hostKeyScript; }

// The older and newer forms of ssh's host-key question; the tunnel must answer both.
const std::string oldHostKeyQuestion = hostKeyQuestion("(yes/no)");
const std::string newHostKeyQuestion = hostKeyQuestion("(yes/no/[fingerprint])");

// Echo is off, as ssh does for secrets, and the second prompt follows a CRLF, so the same item is
// asked for twice.
constexpr const char* twoPasswordPrompts = R"(stty -echo
printf "bob@server.example's password: "; read first; printf '%s\n' "$first" >>"$DIR/read"
printf "\r\nbob@server.example's password: "; read second; printf '%s\n' "$second" >>"$DIR/read"
echo Connected.; exec sleep 30)";

constexpr const char* onePassphrasePrompt = R"(stty -echo
printf "Enter passphrase for key '/home/me/.ssh/id_ed25519': "; read phrase; printf '%s\n' "$phrase" >>"$DIR/read"
echo; echo Connected.; exec sleep 30)";

// Bytes that are not text come before the prompt; the prompt must still be found and answered.
constexpr const char* promptAfterBinaryBanner = R"(stty -echo
printf '\377\376\200\300 banner\r\n'
printf "bob@server.example's password: "; read secret; printf '%s\n' "$secret" >>"$DIR/read"
echo Connected.; exec sleep 30)";

// A second request for the same item has showPanel set, as the twice-asked password and
// empty-passphrase cases expect.
const Request bobsPassword{"ssh:bob@server.example", std::nullopt, passwordText, false};
const Request bobsPasswordAgain{"ssh:bob@server.example", std::nullopt, passwordText, true};
const Request passphrase{"keyfile passphrase", std::nullopt, passphraseText, false};
const Request passphraseAgain{"keyfile passphrase", std::nullopt, passphraseText, true};

// EmptyPassphraseAsksWithThePanel: the first answer is empty, so the tunnel asks again with the
// panel, and only "phrase-2" reaches the program. A cancelled request writes nothing and fails the
// launch. The c_str pointers stay valid because the strings are defined above and live for the
// whole run.
INSTANTIATE_TEST_SUITE_P(
    Prompts, FakeSshPromptTest,
    testing::Values(
        PromptCase{"HostKeyYesNo", "", oldHostKeyQuestion.c_str(), {}, {true}, "(yes/no)?", {}, "yes\n", true},
        PromptCase{"HostKeyWithFingerprint", "", newHostKeyQuestion.c_str(), {}, {true}, "(yes/no/[fingerprint])?", {},
                   "yes\n", true},
        PromptCase{"HostKeyRefused", "", newHostKeyQuestion.c_str(), {}, {false}, "(yes/no/[fingerprint])?", {}, "no\n",
                   false},
        PromptCase{"PasswordAskedTwiceShowsThePanelTheSecondTime", "-l bob", twoPasswordPrompts, {"first", "second"}, {},
                   nullptr, {bobsPassword, bobsPasswordAgain}, "first\nsecond\n", true},
        PromptCase{"PasswordCancelled", "-lbob", twoPasswordPrompts, {std::nullopt}, {}, nullptr, {bobsPassword}, "", false},
        PromptCase{"EmptyPassphraseAsksWithThePanel", "", onePassphrasePrompt, {"", "phrase-2"}, {}, nullptr,
                   {passphrase, passphraseAgain}, "phrase-2\n", true},
        PromptCase{"PassphraseCancelled", "", onePassphrasePrompt, {std::nullopt}, {}, nullptr, {passphrase}, "", false},
        PromptCase{"PromptAfterBytesThatAreNoText", "-l bob", promptAfterBinaryBanner, {"pw-1"}, {}, nullptr,
                   {bobsPassword}, "pw-1\n", true}),
    [](const testing::TestParamInfo<PromptCase>& info) { return std::string(info.param.name); });

// Without -l, the password item is named after the effective user found in the password database.
TEST_F(FakeSshTest, PasswordItemNamesTheCurrentUserWithoutLoginOption) {
    installFakeSsh(promptAfterBinaryBanner);
    ScriptedCredentials credentials({"pw"}, {});
    // getpwuid gives null when the user has no entry, hence the assertion.
    const passwd* me = ::getpwuid(::geteuid());
    ASSERT_NE(me, nullptr);

    ASSERT_TRUE(tunnelAnsweredBy(credentials)->launch());
    ASSERT_EQ(credentials.passwordRequests().size(), 1u);
    EXPECT_EQ(credentials.passwordRequests()[0].itemName, std::string("ssh:") + me->pw_name + "@server.example");
}

// --- The program's command line and the local port. ----------------------------------------

TEST_F(FakeSshTest, ProgramGetsTheRewrittenCommandLine) {
    installFakeSsh("echo Connected.; exec sleep 30");
    // The arguments file shows the whole command line, while tunnel->arguments() holds only the
    // rewritten user options, without the fixed prefix or host tail.
    auto tunnel = tunnelAnsweredBy(noAnswers_, "-L 5999:localhost:5900 -C");

    ASSERT_TRUE(tunnel->launch());
    EXPECT_EQ(programArguments(),
              (Strings{"-N", "-T", "-o", "ConnectTimeout=60", "-o", "ExitOnForwardFailure=yes", "-e", "none", "-o",
                       "PermitLocalCommand=yes", "-o", "LocalCommand=/bin/sh -c 'echo Connected.'", "-L",
                       "43210:localhost:5900", "-C", "--", "server.example"}));
    EXPECT_EQ(tunnel->arguments(), (Strings{"-L", "43210:localhost:5900", "-C"}));
    EXPECT_EQ(tunnel->localTunnelPort(), 43210);
}

// With local port 0, the tunnel picks a port itself, here expected within 20000–65534, and the
// default forward uses it.
TEST_F(FakeSshTest, UnsetLocalPortIsChosenForTheDefaultForward) {
    installFakeSsh("echo Connected.; exec sleep 30");
    auto tunnel = tunnelAnsweredBy(noAnswers_);
    tunnel->setLocalTunnelPort(0);

    ASSERT_TRUE(tunnel->launch());
    const std::uint16_t port = tunnel->localTunnelPort();
    EXPECT_GE(port, 20000);
    EXPECT_LE(port, 65534);
    const Strings arguments = programArguments();
    ASSERT_GE(arguments.size(), 4u);
    // The last four arguments are the default forward and the "--" host tail.
    EXPECT_EQ(Strings(arguments.end() - 4, arguments.end()),
              (Strings{"-L", std::to_string(port) + ":127.0.0.1:5901", "--", "server.example"}));
}

// --- Failures before any output decides. ---------------------------------------------------

TEST_F(FakeSshTest, MissingProgramFailsAndLeavesNoChild) {
    // No fake program is installed, and the launch path names one that PATH cannot find.
    auto tunnel = tunnelAnsweredBy(noAnswers_);
    tunnel->setLaunchPath("teleskiff-test-no-such-ssh");

    EXPECT_FALSE(tunnel->launch());
    // Two messages, in order: the failed exec, then the general failure.
    EXPECT_EQ(loggedMessages(log_), (Strings{"Could not execute teleskiff-test-no-such-ssh", "Could not create tunnel."}));
    EXPECT_EQ(tunnel->processId(), 0) << "the ended child is reaped and forgotten";
}

TEST_F(FakeSshTest, ProgramEndingBeforeAnyOutcomeFails) {
    // The program exits with 255 after printing output that names no outcome.
    installFakeSsh("echo 'ssh: some trouble'; exit 255");
    auto tunnel = tunnelAnsweredBy(noAnswers_);

    EXPECT_FALSE(tunnel->launch());
    EXPECT_TRUE(wasLogged(log_, "Could not create tunnel."));
    EXPECT_EQ(tunnel->processId(), 0);
}

TEST_F(FakeSshTest, SilentProgramFailsAtTheDeadline) {
    installFakeSsh("exec sleep 30");
    auto tunnel = tunnelAnsweredBy(noAnswers_);
    // A silent program with a one-second deadline: the launch must take at least that long and end
    // well before the script's 30-second sleep.
    tunnel->setSetUpTimeout(1s);

    const auto start = std::chrono::steady_clock::now();
    EXPECT_FALSE(tunnel->launch());
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_GE(took, 1s);
    EXPECT_LT(took, 8s);
    EXPECT_TRUE(wasLogged(log_, "Could not create tunnel."));
}

// --- The program's end. -----------------------------------------------------------------------

TEST_F(FakeSshTest, ProgramEndingPostsTheExitOnceReaped) {
    // The script runs until the test creates the quit file, so the test decides when the program
    // ends.
    installFakeSsh(R"(echo Connected.; while [ ! -e "$DIR/quit" ]; do sleep 0.05; done; exit 0)");
    auto tunnel = tunnelAnsweredBy(noAnswers_);
    ASSERT_TRUE(tunnel->launch());
    const pid_t pid = tunnel->processId();
    // The recorder reads processId when the exit notice arrives; 0 there shows the child was
    // reaped before the notice was posted.
    TunnelExitRecorder exits([&tunnel] { return tunnel->processId(); });

    std::ofstream(file("quit")).put('\n');

    ASSERT_TRUE(exits.waitForExit(10s));
    EXPECT_EQ(exits.senders(), (std::vector<const void*>{tunnel.get()}));
    EXPECT_EQ(exits.probes(), (std::vector<int>{0})) << "the exit is posted once the program is reaped";
    EXPECT_TRUE(ChildProcessChecks::isGone(pid));
    EXPECT_TRUE(ChildProcessChecks::childSignalIsDefault());
}

TEST_F(FakeSshTest, TerminateEndsAndReapsTheProgram) {
    // The script ignores SIGTERM; terminate must still end the program and reap it.
    installFakeSsh("trap '' TERM; echo Connected.; while :; do sleep 1; done");
    auto tunnel = tunnelAnsweredBy(noAnswers_);
    EXPECT_FALSE(tunnel->terminate()) << "nothing to end before the launch";
    ASSERT_TRUE(tunnel->launch());
    const pid_t pid = tunnel->processId();

    EXPECT_TRUE(tunnel->terminate());
    EXPECT_TRUE(ChildProcessChecks::isGone(pid));
    EXPECT_FALSE(tunnel->isRunning());
    // A second terminate finds nothing left to end.
    EXPECT_FALSE(tunnel->terminate());
}

TEST_F(FakeSshTest, ApplicationQuittingEndsTheProgram) {
    installFakeSsh("echo Connected.; exec sleep 30");
    auto tunnel = tunnelAnsweredBy(noAnswers_);
    ASSERT_TRUE(tunnel->launch());
    const pid_t pid = tunnel->processId();

    // The quit notification, posted with no sender, must end the program and clear its process id.
    platform::NotificationCenter::defaultCenter().post(QBXApplicationWillTerminateNotification, nullptr);

    EXPECT_EQ(tunnel->processId(), 0);
    EXPECT_TRUE(ChildProcessChecks::isGone(pid));
}

TEST_F(FakeSshTest, DestructionEndsTheProgramWithoutPostingItsExit) {
    installFakeSsh("echo Connected.; exec sleep 30");
    auto tunnel = tunnelAnsweredBy(noAnswers_);
    ASSERT_TRUE(tunnel->launch());
    const pid_t pid = tunnel->processId();
    // Recording starts before destruction, so any exit notice from the destroyed tunnel would be
    // caught.
    TunnelExitRecorder exits;

    tunnel.reset();

    EXPECT_TRUE(ChildProcessChecks::isGone(pid));
    EXPECT_TRUE(exits.senders().empty());
}

}  // namespace
}  // namespace teleskiff
