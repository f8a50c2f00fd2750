#pragma once

namespace teleskiff {

// The program's name wherever it names its own files and folders, and in its messages. A
// constant, never taken from argv[0]: an unusual start name must not change which folder is
// emptied or which crash reports are read.
inline constexpr const char* programName = "Teleskiff";

}  // namespace teleskiff
