#include "UserDefaultsLoader.h"

#include <cstdint>
#include <utility>

namespace teleskiff {

using platform::plist::Dictionary;
using platform::plist::Value;

namespace {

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

Value UserDefaultsLoader::defaultValueFromDictionary(const Dictionary& host,
                                                     std::string_view key) {
    return defaultValueFromDictionary(host, key, preferences());
}

Value UserDefaultsLoader::defaultValueFromDictionary(const Dictionary& host,
                                                     std::string_view key,
                                                     const platform::Defaults& preferences) {
    const char* indexKey = indexKeyForListKey(key);
    if (!indexKey) {
        auto own = host.find(key);
        return own == host.end() ? Value() : own->second;
    }
    Value list = preferences.value(key);
    const auto* choices = list.asArray();
    if (!choices || choices->empty()) return Value();

    auto hostIndex = host.find(indexKey);
    Value index = hostIndex != host.end() ? hostIndex->second : preferences.value(indexKey);
    std::int64_t position = index.toInteger();
    if (position < 0 || position >= static_cast<std::int64_t>(choices->size())) position = 0;
    return (*choices)[static_cast<std::size_t>(position)];
}

const char* UserDefaultsLoader::indexKeyForListKey(std::string_view listKey) {
    for (const auto& [list, index] : kIndexKeyOfList)
        if (list == listKey) return index;
    return nullptr;
}

}  // namespace teleskiff
