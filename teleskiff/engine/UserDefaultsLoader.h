#pragma once

#include "Defaults.h"
#include "Value.h"

#include <string_view>

namespace teleskiff {

// The viewer's preferences and the per-host reading of a setting.
class UserDefaultsLoader {
public:
    // The viewer's preferences domain, "Teleskiff".
    static platform::Defaults& preferences();

    // A host's value for `key`. For a key with a choice list ("securitytypes" and the others
    // paired with an index key) it is the list's element at the host's index: the list is the
    // preference under `key`, elements "default" included; the index is the host's own
    // (even when zero), or the global preference only when the host has no index key at all;
    // an absent or zero index gives the first element. Because users edit the preferences,
    // an index outside the list also gives the first element, and an index may be an
    // integer, a real or a decimal string. No list, or an empty one, gives null. Any other
    // key is the host's own value, null when absent; the preferences are not consulted.
    // Safe on any thread.
    static platform::plist::Value defaultValueFromDictionary(
        const platform::plist::Dictionary& host, std::string_view key);
    static platform::plist::Value defaultValueFromDictionary(
        const platform::plist::Dictionary& host, std::string_view key,
        const platform::Defaults& preferences);

private:
    static const char* indexKeyForListKey(std::string_view listKey);
};

}  // namespace teleskiff
