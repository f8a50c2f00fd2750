/*
 * Wraps the program's engine application for one connection. Every call is forwarded unchanged,
 * except login requests: when a peer address was given at construction, it replaces the
 * destination's network addresses. That peer address comes from peerAddressOf, which reads a
 * connected socket's peer with getpeername. The two helpers below then render it as numeric text.
 */
#include "ConnectionEngineApplication.h"

#include <arpa/inet.h>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <array>
#include <cstring>

namespace teleskiff {

namespace {

std::string ipv4Text(const in_addr& address) {
    std::array<char, INET_ADDRSTRLEN> text{};
    ::inet_ntop(AF_INET, &address, text.data(), text.size());
    return text.data();
}

std::string ipv6Text(const sockaddr_in6& address) {
    if (IN6_IS_ADDR_V4MAPPED(&address.sin6_addr)) {
        in_addr mapped{};
        std::memcpy(&mapped, address.sin6_addr.s6_addr + 12, sizeof mapped);
        return ipv4Text(mapped);
    }
    std::array<char, INET6_ADDRSTRLEN> text{};
    ::inet_ntop(AF_INET6, &address.sin6_addr, text.data(), text.size());
    std::string result = text.data();
    std::array<char, IF_NAMESIZE> interface{};
    // A non-zero scope id, as on a link-local peer, is shown by its interface name, giving for
    // example "fe80::1%eth0". When the index has no name, the suffix is left off entirely rather
    // than printed as a number.
    if (address.sin6_scope_id != 0 && ::if_indextoname(address.sin6_scope_id, interface.data()) != nullptr) {
        result += '%';
        result += interface.data();
    }
    return result;
}

}  // namespace

ConnectionEngineApplication::ConnectionEngineApplication(EngineApplication& application,
                                                         std::optional<std::string> peerAddress)
    : application_(application), peerAddress_(std::move(peerAddress)) {}

// sockaddr_storage is large enough for either family. A failed getpeername, as on an unconnected
// socket, gives nothing, and so does any family other than IPv4 or IPv6, such as a Unix socket.
std::optional<std::string> ConnectionEngineApplication::peerAddressOf(int socket) {
    sockaddr_storage peer{};
    socklen_t length = sizeof peer;
    if (::getpeername(socket, reinterpret_cast<sockaddr*>(&peer), &length) != 0) return std::nullopt;
    if (peer.ss_family == AF_INET) return ipv4Text(reinterpret_cast<const sockaddr_in&>(peer).sin_addr);
    if (peer.ss_family == AF_INET6) return ipv6Text(reinterpret_cast<const sockaddr_in6&>(peer));
    return std::nullopt;
}

platform::plist::Dictionary ConnectionEngineApplication::authenticationMethods() {
    return application_.authenticationMethods();
}

void ConnectionEngineApplication::copyStringToPasteboard(const std::string& text) {
    application_.copyStringToPasteboard(text);
}

void ConnectionEngineApplication::beep() { application_.beep(); }

std::optional<platform::plist::Dictionary> ConnectionEngineApplication::credentialsForItem(
    const std::string& itemName, const std::optional<std::string>& title,
    const platform::plist::Array& credentialTypes, bool showPanel, const CredentialsDestination& destination) {
    // Only a copy of the destination is changed, and only its addresses. For a reverse connection,
    // a stored login is then matched against the address that actually connected, while the port
    // and other fields pass through. An empty peer address replaces them too, so no stored login
    // matches.
    CredentialsDestination actual = destination;
    if (peerAddress_) actual.networkAddresses = *peerAddress_;
    return application_.credentialsForItem(itemName, title, credentialTypes, showPanel, actual);
}

std::optional<std::string> ConnectionEngineApplication::passwordForItem(const std::string& itemName,
                                                                        const std::optional<std::string>& title,
                                                                        const std::optional<std::string>& text,
                                                                        bool showPanel) {
    return application_.passwordForItem(itemName, title, text, showPanel);
}

bool ConnectionEngineApplication::askYesNo(const std::string& title, const std::string& text) {
    return application_.askYesNo(title, text);
}

}  // namespace teleskiff
