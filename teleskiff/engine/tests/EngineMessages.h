#pragma once

#include "LogCapture.h"

#include <string>
#include <vector>

namespace teleskiff {

// The messages of the engine's log lines captured so far (without their prefix), with every
// log-form reason inside a message reduced to "\t(address.line)method label", so tests can
// compare whole lines without knowing addresses and source lines.
std::vector<std::string> engineMessages(const platform::LogCapture& capture);

}  // namespace teleskiff
