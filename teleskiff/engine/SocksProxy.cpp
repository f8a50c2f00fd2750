/*
 * Turns a SOCKS5 proxy URL from the environment into host, port and optional credentials.
 * fromEnvironment picks the variable and hands its text to fromUrl. fromUrl checks the scheme,
 * drops any path, splits off and percent-decodes the credentials, then leaves host and port to
 * parseHostAndPort. A failing step yields no proxy at all rather than a partly filled one.
 */
#include "SocksProxy.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdlib>

namespace teleskiff {

namespace {

// Bytes go through unsigned char so that values above 127 reach tolower as non-negative values.
std::string lowercase(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return lower;
}

int hexDigitValue(char digit) {
    if (digit >= '0' && digit <= '9') return digit - '0';
    if (digit >= 'a' && digit <= 'f') return digit - 'a' + 10;
    if (digit >= 'A' && digit <= 'F') return digit - 'A' + 10;
    return -1;
}

}  // namespace

SocksProxy::Setting SocksProxy::fromEnvironment(std::optional<SocksProxy>& proxy) {
    proxy.reset();
    const char* url = std::getenv("ALL_PROXY");
    if (!url || !*url) url = std::getenv("all_proxy");
    if (!url || !*url) return Setting::None;
    proxy = fromUrl(url);
    return proxy ? Setting::Socks : Setting::OtherProxy;
}

std::optional<SocksProxy> SocksProxy::fromUrl(std::string_view url) {
    const auto schemeEnd = url.find("://");
    if (schemeEnd == std::string_view::npos) return std::nullopt;
    const std::string scheme = lowercase(url.substr(0, schemeEnd));
    if (scheme != "socks5" && scheme != "socks5h") return std::nullopt;

    std::string_view rest = url.substr(schemeEnd + 3);
    rest = rest.substr(0, rest.find('/'));
    SocksProxy proxy;
    // The last '@' ends the credentials and the first ':' ends the user: "a%40b:p:w@h" gives user
    // "a@b", password "p:w" and host "h".
    if (const auto at = rest.rfind('@'); at != std::string_view::npos) {
        const std::string_view credentials = rest.substr(0, at);
        const auto colon = credentials.find(':');
        auto user = percentDecoded(credentials.substr(0, colon));
        // Without a colon the password is empty but still set, so a user never comes without one.
        auto password = percentDecoded(colon == std::string_view::npos ? "" : credentials.substr(colon + 1));
        if (!user || !password) return std::nullopt;
        proxy.user = std::move(*user);
        proxy.password = std::move(*password);
        rest.remove_prefix(at + 1);
    }
    if (!parseHostAndPort(rest, proxy)) return std::nullopt;
    return proxy;
}

std::optional<std::string> SocksProxy::percentDecoded(std::string_view text) {
    std::string decoded;
    for (std::size_t index = 0; index < text.size(); ++index) {
        if (text[index] != '%') {
            decoded += text[index];
            continue;
        }
        // "ab%4" fails here because 2 + 2 >= 4, so the loop never reads past the end.
        if (index + 2 >= text.size()) return std::nullopt;
        const int high = hexDigitValue(text[index + 1]);
        const int low = hexDigitValue(text[index + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        index += 2;
    }
    return decoded;
}

bool SocksProxy::parseHostAndPort(std::string_view text, SocksProxy& proxy) {
    std::string_view portText;
    if (text.starts_with('[')) {
        const auto close = text.find(']');
        if (close == std::string_view::npos) return false;
        proxy.host = std::string(text.substr(1, close - 1));
        const std::string_view after = text.substr(close + 1);
        if (!after.empty() && !after.starts_with(':')) return false;
        if (!after.empty()) portText = after.substr(1);
    } else {
        // Without brackets the first colon ends the host, so a bare "::1" leaves the host empty
        // and is refused below.
        const auto colon = text.find(':');
        proxy.host = std::string(text.substr(0, colon));
        if (colon != std::string_view::npos) portText = text.substr(colon + 1);
    }
    if (proxy.host.empty()) return false;
    // "host" and "host:" both keep the default port 1080.
    if (portText.empty()) return true;
    unsigned port = 0;
    const auto [end, error] = std::from_chars(portText.data(), portText.data() + portText.size(), port);
    // The whole text must be a number within 1..65535: "0", "65536" and "80x" all fail.
    if (error != std::errc() || end != portText.data() + portText.size() || port == 0 || port > 65535) return false;
    proxy.port = static_cast<std::uint16_t>(port);
    return true;
}

}  // namespace teleskiff
