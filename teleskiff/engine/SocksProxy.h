#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace teleskiff {

// The system's SOCKS5 proxy, as the environment names it: ALL_PROXY, else all_proxy, in the
// form socks5://[user:password@]host[:port] (socks5h:// too; user and password percent-encoded).
// The password may be in it: neither the URL nor the password is ever logged.
struct SocksProxy {
    static constexpr std::uint16_t defaultPort = 1080;

    std::string host;  // name or literal, without the brackets of an IPv6 literal
    std::uint16_t port = defaultPort;
    std::optional<std::string> user;  // with user, password is set too (possibly empty)
    std::string password;

    // What the system's proxy setting says.
    enum class Setting {
        None,       // no proxy setting at all
        Socks,      // a SOCKS5 proxy is enabled (proxy holds it)
        OtherProxy  // a setting that names no usable SOCKS5 proxy
    };

    // Reads the environment at each call, so a changed setting counts for the next attempt.
    static Setting fromEnvironment(std::optional<SocksProxy>& proxy);
    // A SOCKS5 proxy URL; nothing for another scheme or a malformed URL.
    static std::optional<SocksProxy> fromUrl(std::string_view url);

private:
    static std::optional<std::string> percentDecoded(std::string_view text);
    static bool parseHostAndPort(std::string_view text, SocksProxy& proxy);
};

}  // namespace teleskiff
