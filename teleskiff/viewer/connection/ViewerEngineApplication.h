#pragma once

#include "EngineApplication.h"
#include "QBXPasswordPanel.h"

namespace teleskiff {

// The program as its connections' engines see it: the credential-type descriptors from the
// shipped resource, the desktop's clipboard and bell, and logins through the keyring and the
// credentials panel. One per process, made on the main thread; safe to call from any thread.
class ViewerEngineApplication : public EngineApplication {
public:
    platform::plist::Dictionary authenticationMethods() override;
    // Sets the CLIPBOARD selection and returns once it is set.
    void copyStringToPasteboard(const std::string& text) override;
    void beep() override;

    std::optional<platform::plist::Dictionary> credentialsForItem(const std::string& itemName,
                                                                  const std::optional<std::string>& title,
                                                                  const platform::plist::Array& credentialTypes,
                                                                  bool showPanel,
                                                                  const CredentialsDestination& destination) override;
    std::optional<std::string> passwordForItem(const std::string& itemName, const std::optional<std::string>& title,
                                               const std::optional<std::string>& text, bool showPanel) override;
    bool askYesNo(const std::string& title, const std::string& text) override;

private:
    QBXPasswordPanel passwordPanel_;
};

}  // namespace teleskiff
