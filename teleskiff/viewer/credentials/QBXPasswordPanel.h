#pragma once

#include "CredentialsProvider.h"
#include "Keychain.h"

namespace teleskiff {

// The viewer's answer to the engine's requests for logins: each call is one
// QBXKeyChainPassword request (keyring, then the panel when needed). Holds nothing itself; each
// asking thread remembers whether the login it was last given is the keyring's own (given
// silently, or kept from the panel), so that the panel that follows its refusal starts with
// "save in keychain" ticked.
class QBXPasswordPanel : public CredentialsProvider {
public:
    std::optional<platform::plist::Dictionary> credentialsForItem(const std::string& itemName,
                                                                  const std::optional<std::string>& title,
                                                                  const platform::plist::Array& credentialTypes,
                                                                  bool showPanel,
                                                                  const CredentialsDestination& destination) override;

    std::optional<std::string> passwordForItem(const std::string& itemName, const std::optional<std::string>& title,
                                               const std::optional<std::string>& text, bool showPanel) override;

    // A modal question box on the main thread: `title` as its message, `text` shown as plain
    // text, the buttons "Yes" (the default) and "No".
    bool askYesNo(const std::string& title, const std::string& text) override;

    // The item attributes that tie a stored login to a destination: its addresses (trimmed,
    // lower case, sorted, without repeats, comma-separated, so that the order in which they
    // were found does not matter) and its port.
    static platform::KeychainAttributes loginBinding(const CredentialsDestination& destination);
};

}  // namespace teleskiff
