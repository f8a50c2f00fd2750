/*
 * Plays the engine's application from a script: tests queue credential answers, and each
 * credentials request takes the oldest answer, or gets none once the queue is empty. Every request
 * is recorded with the moment it came, and pasteboard copies are kept as texts. Every member that
 * reads or changes the answers or the records holds lock_ while it does.
 */
#include "RecordingEngineApplication.h"

#include <filesystem>

// Where the build put Teleskiff's resource folder in the checkout (defined in a source the build makes).
extern const char* const teleskiffResourcesDir;

namespace teleskiff {

void RecordingEngineApplication::answerWithPassword(const std::string& password) {
    const std::lock_guard<std::mutex> guard(lock_);
    // The answer is a dictionary naming the "VNC Password" protocol under answerProtocolKey, with
    // the password under "Password".
    answers_.emplace_back(platform::plist::Dictionary{{answerProtocolKey, "VNC Password"}, {"Password", password}});
}

void RecordingEngineApplication::answerWithCancel() {
    const std::lock_guard<std::mutex> guard(lock_);
    // A queued nullopt answers its request the same way as an empty queue: with no credentials,
    // which is a cancel.
    answers_.emplace_back(std::nullopt);
}

// Returns a copy taken under the lock, so the caller can read it without holding lock_.
std::vector<RecordingEngineApplication::Request> RecordingEngineApplication::requests() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return requests_;
}

std::vector<std::string> RecordingEngineApplication::pasteboardTexts() const {
    const std::lock_guard<std::mutex> guard(lock_);
    return pasteboardTexts_;
}

// Reads the descriptors from the build's resource folder, so connections under test see the
// shipped credential types.
platform::plist::Dictionary RecordingEngineApplication::authenticationMethods() {
    return readAuthenticationMethods(std::filesystem::path(teleskiffResourcesDir) / "VNCAuthenticationMethods.plist");
}

void RecordingEngineApplication::copyStringToPasteboard(const std::string& text) {
    const std::lock_guard<std::mutex> guard(lock_);
    pasteboardTexts_.push_back(text);
}

std::optional<platform::plist::Dictionary> RecordingEngineApplication::credentialsForItem(
    const std::string& itemName, const std::optional<std::string>&, const platform::plist::Array&, bool showPanel,
    const CredentialsDestination& destination) {
    const std::lock_guard<std::mutex> guard(lock_);
    // The request is recorded before the queue is checked, so unanswered requests are recorded
    // too; the steady-clock time lets a test measure the gap between two requests.
    requests_.push_back({itemName, showPanel, destination, std::chrono::steady_clock::now()});
    if (answers_.empty()) return std::nullopt;
    std::optional<platform::plist::Dictionary> answer = std::move(answers_.front());
    answers_.pop_front();
    return answer;
}

// Never supplies a password, whatever the item.
std::optional<std::string> RecordingEngineApplication::passwordForItem(const std::string&,
                                                                       const std::optional<std::string>&,
                                                                       const std::optional<std::string>&, bool) {
    return std::nullopt;
}

}  // namespace teleskiff
