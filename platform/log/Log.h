#pragma once

#include <cstdarg>

namespace platform {

// Writes one line to the system log and to stderr. The format is checked by the compiler;
// text from outside always travels as an argument ("%s"), never as the format itself.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logMessageV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// Names the program in the system log; call once at start-up (optional).
void setLogIdentity(const char* programName);

}  // namespace platform
