/*
 * Finds the user's mpv.conf and reads only the hwdec and gpu-hwdec-interop settings from its top
 * level. Each line is trimmed, and blank and '#' lines are skipped. An optional leading "--" is
 * dropped, and the line is split at its first '='. The value loses one pair of matching quotes and
 * is kept only if isPlainValue accepts it. A later line with the same name replaces an earlier
 * one.
 */
#include "MpvUserConfiguration.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <string_view>

namespace platform::movie {

namespace {

constexpr std::string_view kHwdec = "hwdec";
constexpr std::string_view kHwdecInterop = "gpu-hwdec-interop";
constexpr std::string_view kNoHardwareDecoding = "no";

std::string_view trimmed(std::string_view text) {
    const auto isSpace = [](char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; };
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

bool isPlainValue(std::string_view value) {
    return !value.empty() && std::all_of(value.begin(), value.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '-' || c == '_' || c == ',';
    });
}

// The value of a "name=value" line, without quotes around it.
std::string_view valueOf(std::string_view value) {
    value = trimmed(value);
    // Quotes are dropped only as a matching pair: "'auto-safe'" becomes auto-safe, while "auto'"
    // stays as it is and is then refused by isPlainValue.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return value;
}

}  // namespace

std::filesystem::path MpvUserConfiguration::defaultPath() {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    // A relative or empty XDG_CONFIG_HOME is ignored in favour of HOME; with neither set, the
    // empty path reads as a missing file.
    if (configHome && configHome[0] == '/') return std::filesystem::path(configHome) / "mpv" / "mpv.conf";
    const char* home = std::getenv("HOME");
    if (home && home[0] != '\0') return std::filesystem::path(home) / ".config" / "mpv" / "mpv.conf";
    return {};
}

MpvUserConfiguration MpvUserConfiguration::read(const std::filesystem::path& path) {
    MpvUserConfiguration asked;
    // A missing or unreadable file leaves the stream failed, so the loop never runs and nothing is
    // asked.
    std::ifstream file(path);
    for (std::string line; std::getline(file, line);) {
        std::string_view text = trimmed(line);
        if (text.empty() || text.front() == '#') continue;
        if (text.front() == '[') break;  // profiles apply only when chosen
        if (text.starts_with("--")) text.remove_prefix(2);
        const std::size_t equals = text.find('=');
        if (equals == std::string_view::npos) continue;
        const std::string_view name = trimmed(text.substr(0, equals));
        const std::string_view value = valueOf(text.substr(equals + 1));
        if (!isPlainValue(value)) continue;
        if (name == kHwdec) asked.hwdec = std::string(value);
        else if (name == kHwdecInterop) asked.hwdecInterop = std::string(value);
    }
    return asked;
}

bool MpvUserConfiguration::asksForHardwareDecoding() const {
    // For example, hwdec=no with gpu-hwdec-interop unset gives false, while hwdec=no with
    // gpu-hwdec-interop=auto gives true.
    return (hwdec && *hwdec != kNoHardwareDecoding) || (hwdecInterop && *hwdecInterop != kNoHardwareDecoding);
}

}  // namespace platform::movie
