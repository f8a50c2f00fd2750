#pragma once

#include "ResolvedAddress.h"

#include <map>
#include <string>
#include <vector>

namespace platform::bonjour {

// The TXT record: each key with its value's bytes (empty for a key given without "=").
using TxtRecord = std::map<std::string, std::string>;

// What resolving a service gave.
struct ResolvedService {
    std::string hostName;  // as the daemon names it: "machine.local", no final dot
    std::vector<ResolvedAddress> addresses;
    TxtRecord txt;
};

}  // namespace platform::bonjour
