#pragma once

#include "EngineApplication.h"

#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {

// The application as the engine sees it, played from a script: the credential-type descriptors
// come from the shipped resource unless a test replaces them, credentials requests get the
// scripted answer (cancellation unless told otherwise) and are recorded.
class ScriptedApplication : public EngineApplication {
public:
    struct CredentialsRequest {
        std::string itemName;
        std::optional<std::string> title;
        platform::plist::Array credentialTypes;
        bool showPanel = false;
        CredentialsDestination destination;
    };

    static std::filesystem::path shippedAuthenticationMethods();

    void setAuthenticationMethods(platform::plist::Dictionary methods);
    void answerCredentialsWith(std::optional<platform::plist::Dictionary> answer);
    // The request throws std::runtime_error with this text, as a broken application might.
    void failCredentialsRequestWith(std::string text);

    std::vector<CredentialsRequest> credentialsRequests() const;
    // What reached the pasteboard, in order, and how often the beep sounded.
    std::vector<std::string> pasteboardTexts() const;
    int beeps() const;

    platform::plist::Dictionary authenticationMethods() override;
    std::optional<platform::plist::Dictionary> credentialsForItem(const std::string& itemName,
                                                                  const std::optional<std::string>& title,
                                                                  const platform::plist::Array& credentialTypes,
                                                                  bool showPanel,
                                                                  const CredentialsDestination& destination) override;
    std::optional<std::string> passwordForItem(const std::string& itemName, const std::optional<std::string>& title,
                                               const std::optional<std::string>& text, bool showPanel) override;
    void copyStringToPasteboard(const std::string& text) override;
    void beep() override;

private:
    mutable std::mutex lock_;
    std::optional<platform::plist::Dictionary> methods_;
    std::optional<platform::plist::Dictionary> answer_;
    std::optional<std::string> failure_;
    std::vector<CredentialsRequest> requests_;
    std::vector<std::string> pasteboardTexts_;
    int beeps_ = 0;
};

}  // namespace teleskiff
