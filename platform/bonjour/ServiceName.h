#pragma once

#include <compare>
#include <string>

namespace platform::bonjour {

// What names one DNS-SD service, wherever and however often it is announced.
struct ServiceName {
    std::string name;    // the instance name, as people read it ("Office Screen")
    std::string type;    // "_rfb._tcp"
    std::string domain;  // "local"

    friend auto operator<=>(const ServiceName&, const ServiceName&) = default;
};

}  // namespace platform::bonjour
