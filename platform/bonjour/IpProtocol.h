#pragma once

namespace platform::bonjour {

// The IP version an announcement came over, and asked for when it is resolved.
enum class IpProtocol { IPv4, IPv6 };

}  // namespace platform::bonjour
