#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace teleskiff {

// The host strings of a host entry ("networkaddresses" split at commas), as the transport tries
// them. A host string never carries a port: "myhost:5901" is looked up as a name, whole.
class HostString {
public:
    enum class Kind {
        IPv4Literal,
        IPv6Literal,  // also with an interface scope ("fe80::1%eth0"): link-local needs one on Linux
        HostName,     // anything else, looked up by the resolver
    };

    // The first run of host characters (letters, digits, '.', '-', ':', '%') in `text`; whatever
    // comes before it and after it is ignored. Nothing when `text` has no such character.
    static std::optional<std::string> extract(std::string_view text);

    static Kind kindOf(const std::string& host);

    // The usable hosts of `texts` in trial order: the IPv4 literals, then the IPv6 literals, then
    // everything else, each group in input order. Strings without a host are dropped.
    static std::vector<std::string> trialOrder(const std::vector<std::string>& texts);

private:
    static bool isHostCharacter(char character);
    static bool isIPv6Literal(const std::string& host);
};

}  // namespace teleskiff
