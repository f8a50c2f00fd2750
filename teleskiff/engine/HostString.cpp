/*
 * Pulls host strings out of free text and sorts them for trying. extract cuts out the first run of
 * host characters. kindOf classifies the result with inet_pton, trying IPv4 first and then IPv6
 * with any '%' scope removed. trialOrder runs both over each text and collects the hosts into one
 * bucket per Kind, then joins the buckets in the enum's declared order.
 */
#include "HostString.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include <algorithm>
#include <array>

namespace teleskiff {

std::optional<std::string> HostString::extract(std::string_view text) {
    // ':' and '%' count as host characters, so "[fe80::1%eth0]:5901" yields "fe80::1%eth0": the
    // '[' is skipped and the ']' ends the run.
    const auto first = std::find_if(text.begin(), text.end(), isHostCharacter);
    if (first == text.end()) return std::nullopt;
    const auto end = std::find_if_not(first, text.end(), isHostCharacter);
    return std::string(first, end);
}

HostString::Kind HostString::kindOf(const std::string& host) {
    in_addr ipv4{};
    // inet_pton accepts only the four-part dotted form, so a short form such as "10.1" is classed
    // as a name and left to the resolver.
    if (::inet_pton(AF_INET, host.c_str(), &ipv4) == 1) return Kind::IPv4Literal;
    if (isIPv6Literal(host)) return Kind::IPv6Literal;
    return Kind::HostName;
}

std::vector<std::string> HostString::trialOrder(const std::vector<std::string>& texts) {
    // The bucket index is the enumerator's value, so reordering Kind reorders the trial.
    std::array<std::vector<std::string>, 3> groups;  // indexed by Kind
    for (const std::string& text : texts) {
        if (auto host = extract(text)) {
            groups[static_cast<std::size_t>(kindOf(*host))].push_back(std::move(*host));
        }
    }
    std::vector<std::string> ordered;
    for (auto& group : groups) {
        ordered.insert(ordered.end(), std::make_move_iterator(group.begin()), std::make_move_iterator(group.end()));
    }
    return ordered;
}

bool HostString::isHostCharacter(char character) {
    const bool letter = (character >= 'a' && character <= 'z') || (character >= 'A' && character <= 'Z');
    const bool digit = character >= '0' && character <= '9';
    return letter || digit || character == '.' || character == '-' || character == ':' || character == '%';
}

// Whether the interface named after '%' exists is the resolver's question when the literal is
// turned into a socket address; here only the form counts.
bool HostString::isIPv6Literal(const std::string& host) {
    const auto percent = host.find('%');
    // A '%' with no scope after it, as in "fe80::1%", is refused rather than parsed as a bare
    // address.
    if (percent != std::string::npos && percent + 1 == host.size()) return false;
    // With no '%', percent is npos and substr keeps the whole string.
    const std::string address = host.substr(0, percent);
    in6_addr ipv6{};
    return ::inet_pton(AF_INET6, address.c_str(), &ipv6) == 1;
}

}  // namespace teleskiff
