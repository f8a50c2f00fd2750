#pragma once

#include <chrono>
#include <optional>

namespace platform {

// How long the X server of the application's display has seen no input, as its screen-saver
// extension reports it; nothing without an application on X.
std::optional<std::chrono::milliseconds> xIdleTime();

}  // namespace platform
