#pragma once

#include <functional>

namespace platform {

// Runs the application's event loop until the condition holds; false when a generous deadline
// passed first. For states that other processes or the X server bring about.
bool spinEventLoopUntil(const std::function<bool()>& condition);

}  // namespace platform
