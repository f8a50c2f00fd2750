#pragma once

#include "SecretString.h"

#include <functional>
#include <map>
#include <string>
#include <string_view>

namespace platform {

enum class KeychainStatus { Success = 0, ItemNotFound = 1, Failed = 2 };

// String attributes of an item, by name.
using KeychainAttributes = std::map<std::string, std::string, std::less<>>;

struct KeychainItem {
    KeychainStatus status = KeychainStatus::Failed;
    SecretString secret;            // the stored bytes, when found
    KeychainAttributes attributes;  // all of the item's attributes, "service" and "account" too
};

// Generic passwords in the user's Secret Service (the desktop's keyring): an item is found by
// its "service" and "account" attributes and may carry further string attributes. Items are
// labelled with their service and go into the default collection; a locked keyring is unlocked
// through the service's own prompt. Every call blocks until the service has answered; failures
// are logged without any secret.
class Keychain {
public:
    static KeychainItem findGenericPassword(std::string_view service, std::string_view account);

    static KeychainStatus addGenericPassword(std::string_view service, std::string_view account,
                                             const KeychainAttributes& extraAttributes,
                                             std::string_view secret);

    // Replaces the secret of the item found for service and account, and its extra attributes
    // with `extraAttributes`. ItemNotFound when there is no such item.
    static KeychainStatus changeGenericPassword(std::string_view service, std::string_view account,
                                                const KeychainAttributes& extraAttributes,
                                                std::string_view secret);
};

}  // namespace platform
