#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

namespace platform::testpeers {

// The executable `name` as the peers would find it on PATH, or nothing when it is not
// installed. Tests use it to skip (with the reason) on machines without a peer.
std::optional<std::filesystem::path> findProgram(std::string_view name);

}  // namespace platform::testpeers
