#pragma once

#include "Value.h"

#include <optional>
#include <string>

namespace teleskiff {

// The server a login is about to be sent to. A login kept in the keyring goes out without
// asking only to the addresses and port it was saved for, so a server on the network that
// takes a saved host's name is shown the panel instead of receiving the saved login.
struct CredentialsDestination {
    std::string networkAddresses;  // the host settings' "networkaddresses"
    int portNumber = 0;            // the port actually connected to
};

// How the engine asks the application for logins and questions. Every call is made on a
// connection thread and blocks it until the main thread has an answer; the application may also
// answer a call made on its main thread, without deadlock.
class CredentialsProvider {
public:
    // A credential-type descriptor is a dictionary with these keys: the type's name, its fields
    // as a flat array of name, kind, name, kind... (top to bottom), and an optional explanation.
    static constexpr const char* protocolKey = "QBXPasswordPanel_Credential_Protocol";
    static constexpr const char* fieldsKey = "QBXPasswordPanel_Credential_Fields";
    static constexpr const char* textKey = "QBXPasswordPanel_Credential_Text";
    static constexpr const char* numberKind = "QBXPasswordPanel_CredentialType_Number";
    static constexpr const char* passwordKind = "QBXPasswordPanel_CredentialType_Password";
    static constexpr const char* textKind = "QBXPasswordPanel_CredentialType_Text";
    // The answer's key naming the descriptor it was given for.
    static constexpr const char* answerProtocolKey = "Protocol";

    virtual ~CredentialsProvider() = default;

    // The answer: field name to string, with "Protocol" holding the chosen descriptor's name
    // (it may also hold fields of other descriptors). Nothing when the user cancelled, or when
    // the request is refused: no item name, no descriptors, a descriptor that is no dictionary.
    // With `showPanel` false, a stored answer that fits the offered descriptors and was saved
    // for `destination` comes back without any window.
    virtual std::optional<platform::plist::Dictionary> credentialsForItem(
        const std::string& itemName, const std::optional<std::string>& title,
        const platform::plist::Array& credentialTypes, bool showPanel,
        const CredentialsDestination& destination) = 0;

    // Asks for one "Password" field, with `text` as explanation. The password, the empty string
    // when the answer has none, nothing when cancelled. Items asked for this way are not bound
    // to a destination (their names already say which host they are for).
    virtual std::optional<std::string> passwordForItem(const std::string& itemName,
                                                       const std::optional<std::string>& title,
                                                       const std::optional<std::string>& text,
                                                       bool showPanel) = 0;

    // Asks the user a yes/no question: `title` as the message, `text` (outside text, shown as
    // plain text) as the explanation, "Yes" the default button. True for Yes. An application
    // that cannot ask answers No.
    virtual bool askYesNo(const std::string& /*title*/, const std::string& /*text*/) { return false; }
};

}  // namespace teleskiff
