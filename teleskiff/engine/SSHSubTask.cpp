#include "SSHSubTask.h"

#include "CredentialsProvider.h"
#include "EngineLog.h"
#include "NotificationCenter.h"
#include "SSHOptions.h"
#include "SecureRandom.h"

#include <pwd.h>
#include <string.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <utility>

namespace teleskiff {

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// The local command among the program's arguments prints this once the forward stands.
constexpr std::string_view connectedText = "Connected.";
constexpr std::array<std::string_view, 9> failureTexts{"Permission denied",
                                                       "Connection refused",
                                                       "No route to host",
                                                       "Host key verification failed",
                                                       "Please contact your system administrator",
                                                       "Could not resolve hostname",
                                                       "Received disconnect",
                                                       "Too many authentication failures",
                                                       "nodename nor servname provided, or not known"};
// "(yes/no)?" and the newer "(yes/no/[fingerprint])?" alike.
constexpr std::string_view hostKeyQuestion = "(yes/no";
constexpr std::string_view passwordPrompt = "assword:";
constexpr std::string_view passphrasePrompt = "nter passphrase for key";

constexpr const char* questionTitle = "ssh alert";
constexpr const char* passwordText = "Type in the ssh Password for the remote host";
constexpr const char* passphraseItem = "keyfile passphrase";
constexpr const char* passphraseText = "Type in the passphrase for your local keyfile.";

constexpr std::uint32_t lowestLocalPort = 20000;
constexpr std::uint32_t localPortChoices = 45535;
// The longest a wait for output goes without looking whether the program still runs: a
// terminal whose other side some unrelated process inherited never hangs up.
constexpr auto readSlice = 200ms;
constexpr auto endingPause = 10ms;
constexpr auto endingGrace = 2s;

enum class Outcome { Undecided, Connected, Failed };
enum class Prompt { None, HostKey, Password, Passphrase };

// The program's output is searched as bytes: a banner that is not UTF-8 must not hide what
// follows it.
bool contains(const std::string& output, std::string_view text) { return output.find(text) != std::string::npos; }

Outcome outcomeOf(const std::string& output) {
    if (contains(output, connectedText)) return Outcome::Connected;
    for (std::string_view failure : failureTexts) {
        if (contains(output, failure)) return Outcome::Failed;
    }
    return Outcome::Undecided;
}

// Looked for only when nothing decided the outcome.
Prompt promptIn(const std::string& output) {
    if (contains(output, hostKeyQuestion)) return Prompt::HostKey;
    if (contains(output, passwordPrompt)) return Prompt::Password;
    if (contains(output, passphrasePrompt)) return Prompt::Passphrase;
    return Prompt::None;
}

std::chrono::milliseconds nextWait(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return std::clamp<std::chrono::milliseconds>(left, 0ms, readSlice);
}

}  // namespace

SSHSubTask::SSHSubTask(CredentialsProvider* credentials) : credentials_(credentials) {}

// The exit watch ends at the program's end or within one read slice; a tunnel released from its
// own exit notification cannot wait for the thread it runs on, which touches nothing more.
SSHSubTask::~SSHSubTask() {
    stopping_ = true;
    willTerminateObserver_.reset();
    child_.terminate();
    if (exitWatch_.joinable()) {
        if (exitWatch_.get_id() == std::this_thread::get_id()) {
            exitWatch_.detach();
        } else {
            exitWatch_.join();
        }
    }
}

bool SSHSubTask::launch() {
    if (localTunnelPort_ == 0) localTunnelPort_ = randomLocalPort();
    const SSHOptions options(argumentArray_, localTunnelPort_, currentLoginName());
    argumentArray_ = options.options();
    userName_ = options.loginName();
    std::vector<std::string> command{launchPath_};
    const std::vector<std::string> programArguments = options.programArguments(remoteTunnelPort_, remoteHostname_);
    command.insert(command.end(), programArguments.begin(), programArguments.end());

    const TerminalChild::Start start = child_.start(command);
    if (start == TerminalChild::Start::NoTerminal) {
        ENGINE_LOG("Could not create subtask for ssh");
        return false;
    }
    if (start == TerminalChild::Start::NotExecutable) ENGINE_LOG("Could not execute %s", launchPath_.c_str());
    if (!watchUntilForwarded()) {
        ENGINE_LOG("Could not create tunnel.");
        return false;
    }
    exitWatch_ = std::thread([this] { watchUntilExit(); });
    willTerminateObserver_ =
        platform::ObserverRegistration(platform::NotificationCenter::defaultCenter(),
                                       QBXApplicationWillTerminateNotification, nullptr,
                                       [this](const platform::Notification&) { terminate(); });
    return true;
}

// The output gathers until something in it decides or asks; an answered prompt starts it afresh.
bool SSHSubTask::watchUntilForwarded() {
    const Clock::time_point deadline = Clock::now() + setUpTimeout_;
    std::string output;
    bool passwordAsked = false;
    bool passphraseAsked = false;
    while (child_.isRunning() && Clock::now() < deadline) {
        if (child_.readAvailable(output, nextWait(deadline)) == TerminalChild::Output::HungUp) {
            std::this_thread::sleep_for(endingPause);  // the program is ending: soon not running
            continue;
        }
        if (output.empty()) continue;
        if (const Outcome outcome = outcomeOf(output); outcome != Outcome::Undecided) {
            return outcome == Outcome::Connected && child_.isRunning() && Clock::now() < deadline;
        }
        const Prompt prompt = promptIn(output);
        if (prompt == Prompt::None) continue;
        const std::string text = std::exchange(output, {});
        const bool answered = prompt == Prompt::HostKey    ? answerHostKeyQuestion(text)
                              : prompt == Prompt::Password ? answerPasswordPrompt(passwordAsked)
                                                           : answerPassphrasePrompt(passphraseAsked);
        if (!answered) return false;
    }
    return false;
}

bool SSHSubTask::answerHostKeyQuestion(const std::string& question) {
    if (!credentials_) return false;
    const bool yes = credentials_->askYesNo(questionTitle, question);
    child_.write(yes ? "yes\n" : "no\n");
    return true;
}

// The first prompt may be answered from the keyring; one after it means the answer was wrong,
// so the user is asked.
bool SSHSubTask::answerPasswordPrompt(bool& askedBefore) {
    if (!credentials_) return false;
    std::optional<std::string> password =
        credentials_->passwordForItem("ssh:" + userName_ + "@" + remoteHostname_, std::nullopt, passwordText, askedBefore);
    if (!password) return false;
    writeSecret(std::move(*password));
    askedBefore = true;
    return true;
}

// An empty pass phrase from the keyring is no answer: the user is asked for one.
bool SSHSubTask::answerPassphrasePrompt(bool& askedBefore) {
    if (!credentials_) return false;
    std::optional<std::string> passphrase =
        credentials_->passwordForItem(passphraseItem, std::nullopt, passphraseText, askedBefore);
    if (passphrase && passphrase->empty()) {
        passphrase = credentials_->passwordForItem(passphraseItem, std::nullopt, passphraseText, true);
    }
    if (!passphrase) return false;
    writeSecret(std::move(*passphrase));
    askedBefore = true;
    return true;
}

// A failed write shows as the program ending.
void SSHSubTask::writeSecret(std::string secret) {
    child_.write(secret);
    child_.write("\n");
    ::explicit_bzero(secret.data(), secret.size());
}

bool SSHSubTask::terminate() { return child_.terminate(); }

bool SSHSubTask::isRunning() { return child_.isRunning(); }

// The terminal hangs up as the program exits; those who hear of the exit find it no longer
// running once it has been reaped.
void SSHSubTask::watchUntilExit() {
    std::string discarded;
    while (!stopping_) {
        discarded.clear();
        const TerminalChild::Output output = child_.readAvailable(discarded, readSlice);
        if (output == TerminalChild::Output::HungUp) break;
        if (output == TerminalChild::Output::Nothing && !child_.isRunning()) break;
    }
    const Clock::time_point graceEnd = Clock::now() + endingGrace;
    while (!stopping_ && child_.isRunning() && Clock::now() < graceEnd) std::this_thread::sleep_for(endingPause);
    if (!stopping_) platform::NotificationCenter::defaultCenter().post(QBXSSHTaskDidExitNotification, this);
}

std::uint16_t SSHSubTask::randomLocalPort() {
    std::array<std::uint8_t, 4> bytes{};
    SecureRandom::fill(bytes);
    const std::uint32_t random = static_cast<std::uint32_t>(bytes[0]) << 24 | static_cast<std::uint32_t>(bytes[1]) << 16 |
                                 static_cast<std::uint32_t>(bytes[2]) << 8 | bytes[3];
    return static_cast<std::uint16_t>(lowestLocalPort + random % localPortChoices);
}

std::string SSHSubTask::currentLoginName() {
    passwd entry{};
    passwd* found = nullptr;
    std::array<char, 16384> buffer{};
    if (::getpwuid_r(::geteuid(), &entry, buffer.data(), buffer.size(), &found) != 0 || !found) return {};
    return found->pw_name;
}

}  // namespace teleskiff
