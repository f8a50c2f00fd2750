/*
 * Reads the registered defaults from a property-list resource and repairs the stored preferences
 * against them. initialize registers the resource's dictionary together with the copies made by
 * globalListsOf. It then passes the registered encoding list to mergeStoredEncodings, which fixes
 * the global encoding list. It also passes it to cleanStoredHostList, which keeps each host's
 * allowed keys through cleanHost. fixEncodings and insertMissingEncoding do the encoding merge in
 * both places. defaultValueFromDictionary reads one setting of a host, and for a choice-list key
 * returns the list element at the host's or the global index.
 */
#include "UserDefaultsLoader.h"

#include "EngineLog.h"
#include "PreferenceKeys.h"
#include "PropertyListFile.h"
#include "ResourceFolder.h"
#include "ValueDescription.h"

#include <algorithm>
#include <cstdint>
#include <mutex>
#include <optional>
#include <utility>

namespace teleskiff {

using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

namespace {

// Class operations log with the class as their object.
const char loaderClass = 0;

// List elements equal to this string are left out of the global copies.
constexpr std::string_view defaultElement = "default";
constexpr const char* userDefaultsResourceName = "UserDefaults";

// The keys a stored host keeps besides those registered.
constexpr const char* hostKeys[] = {
    PreferenceKeys::hostName,
    PreferenceKeys::bonjourName,
    PreferenceKeys::bonjourEditable,
    PreferenceKeys::networkAddresses,
    PreferenceKeys::portNumber,
    PreferenceKeys::defaultReverseHost,
    PreferenceKeys::bonjourConnectionActionIndex,
    PreferenceKeys::panelcastConnectionActionIndex,
    PreferenceKeys::colorDepthIndex,
    PreferenceKeys::windowSizeIndex,
    PreferenceKeys::cursorIndex,
    PreferenceKeys::failureTypeIndex,
    PreferenceKeys::hostTypeIndex,
    PreferenceKeys::keyboardIndex,
    PreferenceKeys::securityIndex,
    PreferenceKeys::sshOptions,
    PreferenceKeys::encodingTypes,
};

// Logs and gives nullopt when the file cannot be read or its top level is not a dictionary;
// otherwise the dictionary is moved out of the value.
std::optional<Dictionary> readDictionary(const std::filesystem::path& file) {
    std::string error;
    std::optional<Value> contents = platform::plist::PropertyListFile::read(file, error);
    if (!contents) {
        platform::logMessage("Could not read %s: %s", file.c_str(), error.c_str());
        return std::nullopt;
    }
    Dictionary* dictionary = contents->asDictionary();
    if (!dictionary) {
        platform::logMessage("%s holds no dictionary", file.c_str());
        return std::nullopt;
    }
    return std::move(*dictionary);
}

const Value* nameOf(const Value& encoding) {
    return encoding.find(PreferenceKeys::encodingName);
}

// Entries without a name never match. A stored nameless encoding is therefore always dropped as
// unknown, and a registered nameless one always counts as missing.
bool sameName(const Value& encoding, const Value& other) {
    const Value* name = nameOf(encoding);
    const Value* otherName = nameOf(other);
    return name && otherName && *name == *otherName;
}

// A mutable copy of a value that should be a list; anything else reads as an empty one.
Array listOf(const Value& value) {
    const Array* list = value.asArray();
    return list ? *list : Array();
}

// Each choice list and the key under which a host, or the global preferences, keep the index
// of the choice.
constexpr std::pair<std::string_view, const char*> kIndexKeyOfList[] = {
    {"keyboardinput", "keyboardindex2"},
    {"securitytypes", "securityindex"},
    {"hosttypes", "hosttypeindex"},
    {"cursortypes", "cursorindex"},
    {"colordepthtypes", "colordepthindex"},
    {"failuretypes", "failuretypeindex"},
    {"windowsizetypes", "windowsizeindex"},
};

}  // namespace

platform::Defaults& UserDefaultsLoader::preferences() {
    return platform::Defaults::shared("Teleskiff");
}

bool UserDefaultsLoader::initialize() {
    static std::once_flag once;
    static bool initialized = false;
    // call_once runs the lambda only on the first call; should it throw, the flag stays unset and
    // a later call tries again.
    std::call_once(once, [] {
        initialized = initialize(preferences(), ResourceFolder::file(userDefaultsResourceName, "plist"));
    });
    return initialized;
}

bool UserDefaultsLoader::initialize(platform::Defaults& preferences, const std::filesystem::path& userDefaultsFile) {
    std::optional<Dictionary> registered = readDictionary(userDefaultsFile);
    if (!registered) return false;
    const Dictionary globalLists = globalListsOf(*registered);
    // The global copies are registered too; insert_or_assign replaces any resource key that
    // already has a global name.
    for (const auto& [key, list] : globalLists) registered->insert_or_assign(key, list);
    preferences.registerDefaults(*registered);

    const std::string globalEncodingsKey = std::string(PreferenceKeys::globalListPrefix) + PreferenceKeys::encodingTypes;
    const auto globalEncodings = globalLists.find(globalEncodingsKey);
    // An absent global encoding list reads as empty, and then every stored encoding counts as
    // unknown and is removed.
    const Array encodings = globalEncodings == globalLists.end() ? Array() : listOf(globalEncodings->second);
    mergeStoredEncodings(preferences, encodings);
    // The allowed keys are gathered after the global copies were added, so the global names are
    // allowed in a host too.
    cleanStoredHostList(preferences, allowedHostKeys(*registered), encodings);
    return true;
}

Dictionary UserDefaultsLoader::globalListsOf(const Dictionary& registered) {
    Dictionary globalLists;
    for (const auto& [key, value] : registered) {
        const Array* list = value.asArray();
        if (!list) continue;
        // Example: ["default", "a", "default", "b"] is registered as ["a", "b"] under the global
        // name; values that are not lists get no copy.
        Array withoutDefault = *list;
        std::erase(withoutDefault, Value(defaultElement));
        globalLists.emplace(PreferenceKeys::globalListPrefix + key, std::move(withoutDefault));
    }
    return globalLists;
}

std::set<std::string, std::less<>> UserDefaultsLoader::allowedHostKeys(const Dictionary& registered) {
    std::set<std::string, std::less<>> keys(std::begin(hostKeys), std::end(hostKeys));
    for (const auto& entry : registered) keys.insert(entry.first);
    return keys;
}

void UserDefaultsLoader::mergeStoredEncodings(platform::Defaults& preferences, const Array& globalEncodings) {
    // A stored value that is not a list reads as empty. Every registered entry is then appended in
    // registered order, and the result is written back.
    Array encodings = listOf(preferences.value(PreferenceKeys::encodingTypes));
    fixEncodings(encodings, globalEncodings);
    preferences.setValue(PreferenceKeys::encodingTypes, std::move(encodings));
}

void UserDefaultsLoader::cleanStoredHostList(platform::Defaults& preferences,
                                             const std::set<std::string, std::less<>>& allowedKeys,
                                             const Array& globalEncodings) {
    // Held by value, so `hosts` points into this local copy until the store is rewritten below.
    const Value stored = preferences.value(PreferenceKeys::hostList);
    const Array* hosts = stored.asArray();
    // Nothing to clean; something else than a list is left for the user to mend.
    if (!hosts || hosts->empty()) return;

    Array cleaned;
    std::vector<Value> bonjourNames;
    for (const Value& element : *hosts) {
        const Dictionary* host = element.asDictionary();
        if (!host) {
            ENGINE_LOG_FOR(&loaderClass, "Defaults have weird values - skipping:%s", ValueDescription::of(element).c_str());
            continue;
        }
        // Only hosts with a bonjour name take part. The first host with a given name stays and
        // later ones go; hosts without a name are never treated as duplicates.
        if (const Value* bonjourName = element.find(PreferenceKeys::bonjourName)) {
            if (std::find(bonjourNames.begin(), bonjourNames.end(), *bonjourName) != bonjourNames.end()) {
                ENGINE_LOG_FOR(&loaderClass, "host duplicate: %s", ValueDescription::of(*bonjourName).c_str());
                continue;
            }
            bonjourNames.push_back(*bonjourName);
        }
        cleaned.emplace_back(cleanHost(*host, allowedKeys, globalEncodings));
    }
    // Written through at once, as every change of the store is.
    preferences.setValue(PreferenceKeys::hostList, std::move(cleaned));
}

Dictionary UserDefaultsLoader::cleanHost(const Dictionary& host, const std::set<std::string, std::less<>>& allowedKeys,
                                         const Array& globalEncodings) {
    Dictionary cleaned;
    for (const auto& [key, value] : host) {
        // Keys outside the allowed set are dropped, and each kept value is a copy, so the stored
        // host is not changed in place.
        if (!allowedKeys.contains(key)) continue;
        Value kept = value;
        // A value that is no list cannot be merged; the engine reads it as no encodings.
        if (Array* encodings = kept.asArray(); encodings && key == PreferenceKeys::encodingTypes)
            fixEncodings(*encodings, globalEncodings);
        cleaned.emplace(key, std::move(kept));
    }
    return cleaned;
}

void UserDefaultsLoader::fixEncodings(Array& encodings, const Array& globalEncodings) {
    // `unmatched` starts with every registered entry and loses each one a stored entry claims by
    // name, so what remains is what the stored list lacks. Example: registered [A, B, C], stored
    // [C, X, A]. X is unknown and removed, leaving [C, A]. B is unmatched and goes in front of C,
    // its registered successor, giving [B, C, A].
    Array unmatched = globalEncodings;
    Array unknown;
    for (const Value& encoding : encodings) {
        const auto match = std::find_if(unmatched.begin(), unmatched.end(),
                                        [&](const Value& registered) { return sameName(encoding, registered); });
        if (match == unmatched.end()) {
            ENGINE_LOG_FOR(&loaderClass, "Unknown global encoding:%s", ValueDescription::of(encoding).c_str());
            unknown.push_back(encoding);
            continue;
        }
        // Removes the claimed registered entry along with any entry equal to it, so a later stored
        // entry with the same name finds no match.
        std::erase(unmatched, Value(*match));
    }
    // Removal compares whole values, so every stored entry equal to an unknown one goes.
    std::erase_if(encodings, [&](const Value& encoding) {
        return std::find(unknown.begin(), unknown.end(), encoding) != unknown.end();
    });
    for (const Value& missing : unmatched) insertMissingEncoding(encodings, missing, globalEncodings);
}

// In front of the first entry of `encodings` that equals one of the registered entries after
// `missing`; at the end when there is none or `missing` is the last registered entry.
void UserDefaultsLoader::insertMissingEncoding(Array& encodings, const Value& missing, const Array& globalEncodings) {
    const auto position = std::find(globalEncodings.begin(), globalEncodings.end(), missing);
    // A `missing` entry that is absent from the registered list has no successors and is appended.
    const auto successors = position == globalEncodings.end() ? globalEncodings.end() : position + 1;
    // Compares whole values, so a stored entry whose fields differ from its registered entry does
    // not count as a follower.
    const auto follower = std::find_if(encodings.begin(), encodings.end(), [&](const Value& encoding) {
        return std::find(successors, globalEncodings.end(), encoding) != globalEncodings.end();
    });
    if (follower == encodings.end()) {
        encodings.push_back(missing);
        return;
    }
    const auto index = follower - encodings.begin();
    platform::logMessage("Will insert Object:%s at Index: %d in:%s", ValueDescription::of(missing).c_str(),
                         static_cast<int>(index), ValueDescription::of(Value(encodings)).c_str());
    encodings.insert(encodings.begin() + index, missing);
}

Value UserDefaultsLoader::defaultValueFromDictionary(const Dictionary& host,
                                                     std::string_view key) {
    return defaultValueFromDictionary(host, key, preferences());
}

Value UserDefaultsLoader::defaultValueFromDictionary(const Dictionary& host,
                                                     std::string_view key,
                                                     const platform::Defaults& preferences) {
    // Keys without a choice list give the host's own value, or a null Value when the host has
    // none.
    const char* indexKey = indexKeyForListKey(key);
    if (!indexKey) {
        auto own = host.find(key);
        return own == host.end() ? Value() : own->second;
    }
    // The list stored under `key` itself, elements "default" included, rather than its global
    // copy.
    Value list = preferences.value(key);
    const auto* choices = list.asArray();
    if (!choices || choices->empty()) return Value();

    auto hostIndex = host.find(indexKey);
    // A host's own index, even 0, wins over the global preference.
    Value index = hostIndex != host.end() ? hostIndex->second : preferences.value(indexKey);
    std::int64_t position = index.toInteger();
    // With three choices, an index of 5 or -1 gives element 0.
    if (position < 0 || position >= static_cast<std::int64_t>(choices->size())) position = 0;
    return (*choices)[static_cast<std::size_t>(position)];
}

const char* UserDefaultsLoader::indexKeyForListKey(std::string_view listKey) {
    // Linear lookup in the table; null for a key that has no choice list.
    for (const auto& [list, index] : kIndexKeyOfList)
        if (list == listKey) return index;
    return nullptr;
}

}  // namespace teleskiff
