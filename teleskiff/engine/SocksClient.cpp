/*
 * Runs a SOCKS5 negotiation over a socket already connected to the proxy, in three exchanges.
 * First comes method selection, then user and password authentication when the proxy picks it,
 * then the connect request and its reply. Each exchange sends a whole request and reads a
 * fixed-size answer against the one deadline, so the negotiation ends by that time. Any unexpected
 * answer is logged and returns false.
 */
#include "SocksClient.h"

#include "EngineLog.h"

#include <array>
#include <cstring>
#include <utility>

namespace teleskiff {

namespace {

constexpr std::uint8_t socksVersion = 5;
constexpr std::uint8_t methodNoAuthentication = 0x00;
constexpr std::uint8_t methodUserPassword = 0x02;
constexpr std::uint8_t methodNoneAcceptable = 0xff;
constexpr std::uint8_t userPasswordVersion = 1;
constexpr std::uint8_t commandConnect = 1;
constexpr std::uint8_t addressIPv4 = 1;
constexpr std::uint8_t addressDomainName = 3;
constexpr std::uint8_t addressIPv6 = 4;
constexpr std::uint8_t replySucceeded = 0;
// Each length travels in one byte.
constexpr std::size_t maximumCredentialLength = 255;

void appendPort(std::vector<std::uint8_t>& bytes, std::uint16_t port) {
    // Big-endian: port 5900 becomes 0x17 0x0C.
    bytes.push_back(static_cast<std::uint8_t>(port >> 8));
    bytes.push_back(static_cast<std::uint8_t>(port & 0xff));
}

}  // namespace

SocksClient::SocksClient(SocksProxy proxy) : proxy_(std::move(proxy)) {}

bool SocksClient::connectThrough(int fd, const SocketAddress& target, Deadline deadline) {
    std::uint8_t method = methodNoneAcceptable;
    if (!chooseMethod(fd, deadline, method)) return false;
    // authenticate runs only for the user/password method, and chooseMethod accepts that method
    // only when a user is set, so proxy_.user holds a value there.
    if (method == methodUserPassword && !authenticate(fd, deadline)) return false;
    return requestConnection(fd, target, deadline);
}

// User and password are offered only when the setting names a user, so a proxy that needs them
// and gets none answers "no acceptable method" instead of waiting for them.
bool SocksClient::chooseMethod(int fd, Deadline deadline, std::uint8_t& method) {
    std::vector<std::uint8_t> greeting{socksVersion, 1, methodNoAuthentication};
    if (proxy_.user) {
        // The second byte counts the methods: the greeting is 05 01 00, or 05 02 00 02 when a user
        // is set.
        greeting[1] = 2;
        greeting.push_back(methodUserPassword);
    }
    std::array<std::uint8_t, 2> answer{};
    if (!sendAllBefore(fd, greeting.data(), greeting.size(), deadline) ||
        !receiveAllBefore(fd, answer.data(), answer.size(), deadline)) {
        ENGINE_LOG("SOCKS proxy did not answer the greeting");
        return false;
    }
    method = answer[1];
    // A method that was not offered, such as user/password with no user set, is refused just like
    // 0xff.
    const bool offered = method == methodNoAuthentication || (method == methodUserPassword && proxy_.user);
    if (answer[0] != socksVersion || !offered) {
        ENGINE_LOG("SOCKS proxy accepts none of our methods (version %u, method %u)", answer[0], answer[1]);
        return false;
    }
    return true;
}

bool SocksClient::authenticate(int fd, Deadline deadline) {
    const std::string& user = *proxy_.user;
    const std::string& password = proxy_.password;
    if (user.size() > maximumCredentialLength || password.size() > maximumCredentialLength) {
        ENGINE_LOG("SOCKS user name or password longer than 255 bytes");
        return false;
    }
    // The request is laid out as version, user length, user, password length, password: user "a"
    // with password "bc" gives 01 01 61 02 62 63.
    std::vector<std::uint8_t> request{userPasswordVersion, static_cast<std::uint8_t>(user.size())};
    request.insert(request.end(), user.begin(), user.end());
    request.push_back(static_cast<std::uint8_t>(password.size()));
    request.insert(request.end(), password.begin(), password.end());
    std::array<std::uint8_t, 2> answer{};
    const bool exchanged = sendAllBefore(fd, request.data(), request.size(), deadline) &&
                           receiveAllBefore(fd, answer.data(), answer.size(), deadline);
    // The request holds the password: leave no copy of it in freed memory.
    std::memset(request.data(), 0, request.size());
    // Status byte 0 means accepted; any other value is a refusal.
    if (!exchanged || answer[1] != 0) {
        ENGINE_LOG("SOCKS proxy turned down the user name and password");
        return false;
    }
    return true;
}

bool SocksClient::requestConnection(int fd, const SocketAddress& target, Deadline deadline) {
    const std::vector<std::uint8_t> request = connectRequest(target);
    std::array<std::uint8_t, 4> answer{};  // version, reply, reserved, address type
    if (!sendAllBefore(fd, request.data(), request.size(), deadline) ||
        !receiveAllBefore(fd, answer.data(), answer.size(), deadline)) {
        ENGINE_LOG("SOCKS proxy did not answer the connection request");
        return false;
    }
    if (answer[0] != socksVersion || answer[1] != replySucceeded) {
        ENGINE_LOG("SOCKS proxy could not connect (reply %u)", answer[1]);
        return false;
    }
    // The fourth byte's address type tells how many more bytes the reply holds.
    return skipBoundAddress(fd, answer[3], deadline);
}

// The reply ends with the proxy's own address and port, which we have no use for; they must be
// read all the same, or they would reach the protocol as the server's first bytes.
bool SocksClient::skipBoundAddress(int fd, std::uint8_t addressType, Deadline deadline) {
    std::size_t length = 0;
    if (addressType == addressIPv4) {
        length = 4;
    } else if (addressType == addressIPv6) {
        length = 16;
    } else if (addressType == addressDomainName) {
        std::uint8_t nameLength = 0;
        if (!receiveAllBefore(fd, &nameLength, 1, deadline)) return false;
        length = nameLength;
    } else {
        ENGINE_LOG("SOCKS proxy replied with address type %u", addressType);
        return false;
    }
    std::array<std::uint8_t, 255 + 2> ignored{};
    // The extra 2 bytes are the port. An IPv4 reply totals 10 bytes: 4 header, 4 address and 2
    // port. The largest case, a 255-byte name, needs 257 bytes, which is the array's size.
    return receiveAllBefore(fd, ignored.data(), length + 2, deadline);
}

std::vector<std::uint8_t> SocksClient::connectRequest(const SocketAddress& target) {
    std::vector<std::uint8_t> request{socksVersion, commandConnect, 0};
    // Any address that is not IPv6 is read as IPv4, so the target must be one of the two. The IPv6
    // scope is not sent.
    if (const in6_addr* ipv6 = target.ipv6Address()) {
        request.push_back(addressIPv6);
        request.insert(request.end(), std::begin(ipv6->s6_addr), std::end(ipv6->s6_addr));
    } else {
        const auto& ipv4 = reinterpret_cast<const sockaddr_in*>(target.get())->sin_addr;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(&ipv4);
        request.push_back(addressIPv4);
        request.insert(request.end(), bytes, bytes + 4);
    }
    // port() returns host order, and appendPort writes it big-endian again.
    appendPort(request, target.port());
    return request;
}

}  // namespace teleskiff
