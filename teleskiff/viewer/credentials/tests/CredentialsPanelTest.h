#pragma once

#include "CredentialsAsker.h"
#include "CredentialsProvider.h"
#include "Keychain.h"
#include "PanelDriver.h"
#include "QBXKeyChainPassword.h"
#include "QBXPanelWindow.h"
#include "QBXPasswordPanel.h"
#include "SecretServiceSession.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace teleskiff {

// Builds credential-type descriptors, a fixed destination and a test fixture that drives requests
// through the real provider against a test keyring session. Each test gets its own item name from
// its suite and test names, so stored entries do not collide. Stored items carry the provider's
// binding for the fixed destination, so a request made for that destination finds them. A request
// runs on a new worker thread, which begins with no per-thread record of earlier stored logins.
inline platform::plist::Value descriptor(const std::string& protocol, std::vector<std::string> fields,
                                        const std::optional<std::string>& text = std::nullopt) {
    platform::plist::Array fieldArray(fields.begin(), fields.end());
    platform::plist::Dictionary result{{CredentialsProvider::fieldsKey, std::move(fieldArray)}};
    // An empty protocol leaves the key out of the descriptor.
    if (!protocol.empty()) result.emplace(CredentialsProvider::protocolKey, protocol);
    if (text) result.emplace(CredentialsProvider::textKey, *text);
    return result;
}

inline platform::plist::Value vncPassword() {
    return descriptor("VNC Password", {"Password", CredentialsProvider::passwordKind});
}

inline platform::plist::Value userLogin() {
    return descriptor("User Login",
                      {"Username", CredentialsProvider::textKind, "Password", CredentialsProvider::passwordKind});
}

inline CredentialsDestination home() {
    // The list has a space after the comma, which the binding's canonical form removes.
    return {"192.0.2.10, 192.0.2.11", 5900};
}

// Requests against the test session's keyring, each test with an item of its own.
class CredentialsPanelTest : public ::testing::Test {
protected:
    using Answer = std::optional<platform::plist::Dictionary>;

    void SetUp() override {
        // The test is skipped, not failed, when no keyring service can be started.
        if (!platform::SecretServiceSession::available()) GTEST_SKIP() << "gnome-keyring-daemon is not installed";
        session = &platform::SecretServiceSession::shared();
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        item = std::string(test->test_suite_name()) + "." + test->name() + ".example";
    }

    std::string service() const { return QBXKeyChainPassword::serviceForItem(item); }

    void storeFromOutside(std::string_view data, const platform::KeychainAttributes& extra) const {
        std::map<std::string, std::string> attributes(extra.begin(), extra.end());
        // The service and account are set after the extra attributes, so they win over any extra
        // attribute with the same name.
        attributes["service"] = service();
        attributes["account"] = item;
        session->storeFromOutside(attributes, data);
    }

    void storeForHome(std::string_view data) const {
        storeFromOutside(data, QBXPasswordPanel::loginBinding(home()));
    }

    std::optional<std::string> storedData() const { return session->lookupFromOutside(service(), item); }

    CredentialsAsker askOnWorker(platform::plist::Array types, bool showPanel,
                                 CredentialsDestination destination = home()) {
        // The lambda captures this, so the fixture must outlive the returned asker. Returning the
        // temporary needs no copy, which the deleted copy constructor would forbid.
        return CredentialsAsker([this, types = std::move(types), showPanel, destination] {
            return provider.credentialsForItem(item, std::nullopt, types, showPanel, destination);
        });
    }

    QBXPasswordPanel provider;
    platform::SecretServiceSession* session = nullptr;
    std::string item;
};

}  // namespace teleskiff
