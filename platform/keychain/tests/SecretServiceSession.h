#pragma once

#include "PeerProcess.h"
#include "ScratchFolder.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// A private session bus with an unlocked gnome-keyring on it, for tests of code that uses the
// Secret Service. HOME and the XDG folders of both daemons live in a scratch folder, and this
// process (with every program it runs) is pointed at the bus. One session serves the whole test
// process, because libsecret keeps its connection for the life of the process; it is started on
// first use and stopped by PID at exit.
class SecretServiceSession {
public:
    // Whether gnome-keyring-daemon is installed: tests skip without it.
    static bool available();
    // Starts the session the first time; throws std::runtime_error when it cannot start.
    static SecretServiceSession& shared();

    ~SecretServiceSession();
    SecretServiceSession(const SecretServiceSession&) = delete;
    SecretServiceSession& operator=(const SecretServiceSession&) = delete;

    // `secret-tool lookup service S account A`: the stored bytes, nothing when there is no item.
    std::optional<std::string> lookupFromOutside(std::string_view service, std::string_view account) const;
    // `secret-tool search --all service S`: the listing of every item of that service.
    std::string searchFromOutside(std::string_view service) const;
    // `secret-tool store` of `secret` (any bytes) with these attributes; throws on failure.
    void storeFromOutside(const std::map<std::string, std::string>& attributes, std::string_view secret) const;

private:
    SecretServiceSession();
    void startBus();
    void startKeyring();
    void waitForDefaultCollection();
    void closeClientConnections();

    testpeers::ScratchFolder scratch_;
    std::unique_ptr<testpeers::PeerProcess> bus_;
    std::unique_ptr<testpeers::PeerProcess> keyring_;
    std::string busAddress_;
};

}  // namespace platform
