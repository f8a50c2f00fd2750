/*
 * Plays the engine's application in tests. Setters script the authentication methods and either
 * the credentials answer or a thrown failure; accessors return the credentials requests,
 * pasteboard texts and beep count that were recorded. All scripted and recorded state is guarded
 * by lock_, so the engine may call in from another thread while the test reads.
 */
#include "ScriptedApplication.h"

#include <stdexcept>

// Where the build put Teleskiff's resource folder in the checkout (defined in a source the build makes).
extern const char* const teleskiffResourcesDir;

namespace teleskiff {

std::filesystem::path ScriptedApplication::shippedAuthenticationMethods() {
    // The resource name plus ".plist", inside the folder the build recorded.
    return std::filesystem::path(teleskiffResourcesDir) / (std::string(authenticationMethodsResourceName) + ".plist");
}

void ScriptedApplication::setAuthenticationMethods(platform::plist::Dictionary methods) {
    std::lock_guard guard(lock_);
    methods_ = std::move(methods);
}

void ScriptedApplication::answerCredentialsWith(std::optional<platform::plist::Dictionary> answer) {
    std::lock_guard guard(lock_);
    answer_ = std::move(answer);
}

void ScriptedApplication::failCredentialsRequestWith(std::string text) {
    std::lock_guard guard(lock_);
    failure_ = std::move(text);
}

std::vector<ScriptedApplication::CredentialsRequest> ScriptedApplication::credentialsRequests() const {
    std::lock_guard guard(lock_);
    return requests_;
}

// The lock is released before the shipped file is read, so other calls are not held up by the file
// read.
platform::plist::Dictionary ScriptedApplication::authenticationMethods() {
    {
        std::lock_guard guard(lock_);
        if (methods_) return *methods_;
    }
    return readAuthenticationMethods(shippedAuthenticationMethods());
}

std::optional<platform::plist::Dictionary> ScriptedApplication::credentialsForItem(
    const std::string& itemName, const std::optional<std::string>& title, const platform::plist::Array& credentialTypes,
    bool showPanel, const CredentialsDestination& destination) {
    std::lock_guard guard(lock_);
    // The request is recorded before any scripted failure is thrown, so a failing request still
    // shows in credentialsRequests().
    requests_.push_back({itemName, title, credentialTypes, showPanel, destination});
    if (failure_) throw std::runtime_error(*failure_);
    return answer_;
}

std::optional<std::string> ScriptedApplication::passwordForItem(const std::string&, const std::optional<std::string>&,
                                                                const std::optional<std::string>&, bool) {
    // Password requests are not scripted here; each is answered with nothing.
    return std::nullopt;
}

void ScriptedApplication::copyStringToPasteboard(const std::string& text) {
    std::lock_guard guard(lock_);
    pasteboardTexts_.push_back(text);
}

void ScriptedApplication::beep() {
    std::lock_guard guard(lock_);
    ++beeps_;
}

std::vector<std::string> ScriptedApplication::pasteboardTexts() const {
    std::lock_guard guard(lock_);
    return pasteboardTexts_;
}

int ScriptedApplication::beeps() const {
    std::lock_guard guard(lock_);
    return beeps_;
}

}  // namespace teleskiff
