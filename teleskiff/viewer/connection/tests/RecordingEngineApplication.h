#pragma once

#include "EngineApplication.h"

#include <chrono>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace teleskiff {

// The program's application as a connection's engine meets it, played from a script: the
// shipped credential-type descriptors, one prepared answer per credentials request in order
// (cancellation once they are used up), and a record of every request with when it came.
class RecordingEngineApplication : public EngineApplication {
public:
    struct Request {
        std::string itemName;
        bool showPanel = false;
        CredentialsDestination destination;
        std::chrono::steady_clock::time_point when;
    };

    // Answers with the VNC password, as the panel would.
    void answerWithPassword(const std::string& password);
    void answerWithCancel();

    std::vector<Request> requests() const;
    std::vector<std::string> pasteboardTexts() const;

    platform::plist::Dictionary authenticationMethods() override;
    void copyStringToPasteboard(const std::string& text) override;
    void beep() override {}
    std::optional<platform::plist::Dictionary> credentialsForItem(const std::string& itemName,
                                                                  const std::optional<std::string>& title,
                                                                  const platform::plist::Array& credentialTypes,
                                                                  bool showPanel,
                                                                  const CredentialsDestination& destination) override;
    std::optional<std::string> passwordForItem(const std::string& itemName, const std::optional<std::string>& title,
                                               const std::optional<std::string>& text, bool showPanel) override;

private:
    mutable std::mutex lock_;
    std::deque<std::optional<platform::plist::Dictionary>> answers_;
    std::vector<Request> requests_;
    std::vector<std::string> pasteboardTexts_;
};

}  // namespace teleskiff
