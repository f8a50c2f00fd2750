#pragma once

#include "VNCProtocol.h"

#include <optional>
#include <string>
#include <vector>

namespace teleskiff {

// Why a connection attempt ended without a connection, in the words the host list and the
// alert give the user: the transport's reason for a failed connect, "Authentication failed"
// for a login the server refused, "The server refused the connection" when it turned the
// connection away before any login (both with the server's own reason, when it gave one),
// "Handshake failed" for anything else the handshake met. A login the user cancelled is no
// failure.
// Reasons from the server are outside text: shown plainly, one line, and never at length.
class ConnectionFailure {
public:
    static constexpr const char* authenticationFailedText = "Authentication failed";
    static constexpr const char* serverRefusedText = "The server refused the connection";
    static constexpr const char* handshakeFailedText = "Handshake failed";
    static constexpr std::size_t longestServerReason = 200;

    // `transportReason` is NetworkConnection::failureReason(); without one, the hosts tried are
    // named as the transport's status names them.
    static std::string ofConnect(const std::string& transportReason, const std::vector<std::string>& hostNames);
    static std::optional<std::string> ofHandshake(const VNCProtocol::HandshakeFailure& failure);

    // The alert's first line.
    static std::string alertTitle(const std::string& hostName);

    // Printable characters only, control characters as blanks, cut at `longestServerReason`.
    static std::string plainServerText(const std::string& text);
};

}  // namespace teleskiff
