#pragma once

#include "CredentialsProvider.h"

#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {

// The application's side of an SSH tunnel's questions, for tests: answers given in advance, in
// order, and a record of what was asked. Once the scripted answers are used up, a password
// request is cancelled and a yes/no question answered No.
class ScriptedCredentials : public CredentialsProvider {
public:
    struct PasswordRequest {
        std::string itemName;
        std::optional<std::string> title;
        std::optional<std::string> text;
        bool showPanel = false;
        bool operator==(const PasswordRequest&) const = default;
    };
    struct Question {
        std::string title;
        std::string text;
    };

    ScriptedCredentials(std::vector<std::optional<std::string>> passwords, std::vector<bool> questionAnswers);

    std::vector<PasswordRequest> passwordRequests() const;
    std::vector<Question> questions() const;

    std::optional<platform::plist::Dictionary> credentialsForItem(const std::string& itemName,
                                                                  const std::optional<std::string>& title,
                                                                  const platform::plist::Array& credentialTypes,
                                                                  bool showPanel,
                                                                  const CredentialsDestination& destination) override;
    std::optional<std::string> passwordForItem(const std::string& itemName, const std::optional<std::string>& title,
                                               const std::optional<std::string>& text, bool showPanel) override;
    bool askYesNo(const std::string& title, const std::string& text) override;

private:
    mutable std::mutex lock_;
    std::deque<std::optional<std::string>> passwords_;
    std::deque<bool> questionAnswers_;
    std::vector<PasswordRequest> passwordRequests_;
    std::vector<Question> questions_;
};

}  // namespace teleskiff
