#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace teleskiff {

// The system version as the transport's proxy decision knows it: 100300, 100400 or 100500 for
// kernel releases beginning with '7', '8' or '9'; -1 for any other (and for every Linux release
// so far), with "Unknown system version" on standard error. A known answer is kept for later
// calls; -1 is not, so the next call reads the release again.
std::int32_t osversion();

// The mapping alone, for a release string; nothing for an unknown one.
std::optional<std::int32_t> osversionForRelease(std::string_view release);

}  // namespace teleskiff
