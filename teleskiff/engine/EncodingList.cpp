#include "EncodingList.h"

#include "HostSettingsKeys.h"

#include <algorithm>
#include <array>
#include <utility>

namespace teleskiff {

using platform::plist::Array;
using platform::plist::Dictionary;
using platform::plist::Value;

namespace {

constexpr std::array<std::pair<std::string_view, std::int32_t>, 15> namedEncodings{{
    {"Raw", 0},
    {"CopyRect", 1},
    {"rre", 2},
    {"hextile", 5},
    {"zlib", 6},
    {"tight high bandwidth", 7},
    {"tight medium bandwidth", 7},
    {"tight low bandwidth", 7},
    {"zrle", 16},
    {"Leopard3f3", 1011},
    {"Resolution Change", -223},
    {"Last Rectangle", -224},
    {"Pointer Position", -232},
    {"Rich Cursor", -239},
    {"Pixelformat Change", -258},
}};

// "tightquality 0" to "tightquality 9" and "tightcompress 0" to "tightcompress 9".
constexpr std::string_view tightQualityPrefix = "tightquality ";
constexpr std::string_view tightCompressPrefix = "tightcompress ";
constexpr std::int32_t tightQualityLevel0 = -32;
constexpr std::int32_t tightCompressLevel0 = -256;

// The levels each bandwidth means: the best picture the set allows for high and medium
// bandwidth, which differ in how hard the server compresses, and the smallest for low.
struct TightSet {
    std::string_view bandwidth;
    std::string_view quality;
    std::string_view compression;
};
constexpr std::array<TightSet, 3> tightSets{{
    {"tight high bandwidth", "tightquality 9", "tightcompress 0"},
    {"tight medium bandwidth", "tightquality 9", "tightcompress 9"},
    {"tight low bandwidth", "tightquality 0", "tightcompress 9"},
}};

constexpr std::array<std::string_view, 5> fixedTail{"CopyRect", "Resolution Change", "Pixelformat Change",
                                                    "Last Rectangle", "Raw"};
constexpr std::string_view pixelformatChange = "Pixelformat Change";

std::optional<std::int32_t> levelNumber(std::string_view name, std::string_view prefix, std::int32_t levelZero) {
    if (!name.starts_with(prefix) || name.size() != prefix.size() + 1) return std::nullopt;
    const char digit = name.back();
    if (digit < '0' || digit > '9') return std::nullopt;
    return levelZero + (digit - '0');
}

bool isEnabled(const Value& entry) {
    const Value* use = entry.find("use");
    return use == nullptr || use->toInteger() != 0;
}

}  // namespace

std::vector<std::string> EncodingList::namesForSettings(const Dictionary& settings, bool qemuServer) {
    std::vector<std::string> names;
    if (const auto entries = settings.find(HostSettingsKeys::encodingTypes); entries != settings.end()) {
        if (const Array* list = entries->second.asArray()) appendEntries(*list, names);
    }
    names.insert(names.end(), fixedTail.begin(), fixedTail.end());
    if (qemuServer) std::erase(names, pixelformatChange);
    return names;
}

void EncodingList::appendEntries(const Array& entries, std::vector<std::string>& names) {
    bool tightSetAdded = false;
    for (const Value& entry : entries) {
        if (!isEnabled(entry)) continue;
        const Value* nameValue = entry.find("name");
        const std::string name = nameValue ? nameValue->toString() : std::string();
        names.push_back(name);
        if (!tightSetAdded && name.starts_with("tight")) tightSetAdded = appendTightSet(name, names);
    }
}

// The quality and compression level that follow a Tight bandwidth entry, one of each: servers
// differ in which of several levels they keep (some the first, some the last), so a set names
// only the level it means. True when the name was one of the three bandwidths.
bool EncodingList::appendTightSet(std::string_view name, std::vector<std::string>& names) {
    const auto found = std::find_if(tightSets.begin(), tightSets.end(),
                                    [name](const TightSet& set) { return set.bandwidth == name; });
    if (found == tightSets.end()) return false;
    names.emplace_back(found->quality);
    names.emplace_back(found->compression);
    return true;
}

std::optional<std::int32_t> EncodingList::numberForName(std::string_view name) {
    for (const auto& [known, number] : namedEncodings)
        if (known == name) return number;
    if (auto quality = levelNumber(name, tightQualityPrefix, tightQualityLevel0)) return quality;
    return levelNumber(name, tightCompressPrefix, tightCompressLevel0);
}

}  // namespace teleskiff
