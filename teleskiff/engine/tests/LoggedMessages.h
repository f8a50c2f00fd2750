#pragma once

#include "LogCapture.h"

#include <string>
#include <string_view>
#include <vector>

namespace teleskiff {

// The messages of the engine's log lines captured so far, without their "\t(address.line)method "
// prefix; lines of another form are left out.
std::vector<std::string> loggedMessages(const platform::LogCapture& capture);

bool wasLogged(const platform::LogCapture& capture, std::string_view message);

}  // namespace teleskiff
