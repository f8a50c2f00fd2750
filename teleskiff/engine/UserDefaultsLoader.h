#pragma once

#include "Defaults.h"
#include "Value.h"

#include <filesystem>
#include <set>
#include <string>
#include <string_view>

namespace teleskiff {

// The viewer's preferences and the per-host reading of a setting.
class UserDefaultsLoader {
public:
    // The viewer's preferences domain, "Teleskiff".
    static platform::Defaults& preferences();

    // Once per process, on the main thread, before any window: registers the defaults from
    // the "UserDefaults" resource (each list also as "global.<key>" without its elements
    // "default"), merges the stored "encodingtypes" with the registered one, and cleans the
    // stored host list: entries that are no dictionaries, discovered entries whose
    // "bonjourname" came before, and keys a stored host does not keep (the run-time status)
    // go; each entry's encodings are merged too. An empty or absent host list is left as it
    // is. A resource that cannot be read as a dictionary registers nothing and leaves the
    // stored preferences untouched: the answer is then false. Later calls give the first
    // call's answer and do nothing.
    static bool initialize();
    static bool initialize(platform::Defaults& preferences, const std::filesystem::path& userDefaultsFile);

    // Brings a stored encoding list in step with the registered one, in place: entries whose
    // "name" the registered list lacks go (a name listed twice is lost with its first
    // entry), the user's order and "use" stay, and registered entries the list lacks are put
    // in front of the first of their registered successors that the list holds unchanged, or
    // at its end.
    static void fixEncodings(platform::plist::Array& encodings, const platform::plist::Array& globalEncodings);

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

    static platform::plist::Dictionary globalListsOf(const platform::plist::Dictionary& registered);
    static std::set<std::string, std::less<>> allowedHostKeys(const platform::plist::Dictionary& registered);
    static void mergeStoredEncodings(platform::Defaults& preferences, const platform::plist::Array& globalEncodings);
    static void cleanStoredHostList(platform::Defaults& preferences,
                                    const std::set<std::string, std::less<>>& allowedKeys,
                                    const platform::plist::Array& globalEncodings);
    static platform::plist::Dictionary cleanHost(const platform::plist::Dictionary& host,
                                                 const std::set<std::string, std::less<>>& allowedKeys,
                                                 const platform::plist::Array& globalEncodings);
    static void insertMissingEncoding(platform::plist::Array& encodings, const platform::plist::Value& missing,
                                      const platform::plist::Array& globalEncodings);
};

}  // namespace teleskiff
