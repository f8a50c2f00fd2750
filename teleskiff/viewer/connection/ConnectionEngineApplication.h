#pragma once

#include "EngineApplication.h"

#include <optional>
#include <string>

namespace teleskiff {

// What one connection's engine sees as the application: every call goes on to the program's
// application, except that a reverse connection's logins name the peer that connected as their
// destination. Its host settings copy the chosen host entry, whose addresses a stored login is
// bound to; keeping them would send that login, unasked, to whoever connected.
class ConnectionEngineApplication : public EngineApplication {
public:
    // `peerAddress`: the numeric address of a reverse connection's peer (empty when it has none
    // we can name, which no stored login matches); nothing for a connection the viewer made
    // itself. The application outlives this object.
    ConnectionEngineApplication(EngineApplication& application, std::optional<std::string> peerAddress);

    // The numeric address of the peer of a connected socket, an IPv4-mapped IPv6 address as
    // plain IPv4 and a scoped one with "%<interface>"; nothing when the socket has no peer.
    static std::optional<std::string> peerAddressOf(int socket);

    platform::plist::Dictionary authenticationMethods() override;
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
    EngineApplication& application_;
    const std::optional<std::string> peerAddress_;
};

}  // namespace teleskiff
