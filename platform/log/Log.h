#pragma once

#include <cstdarg>

namespace platform {

// Writes one line to the system log and to stderr. The format is checked by the compiler;
// text from outside always travels as an argument ("%s"), never as the format itself.
void logMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void logMessageV(const char* format, va_list arguments) __attribute__((format(printf, 1, 0)));

// Writes one line to the system log only, not to stderr: for a program's own bookkeeping, which
// tells a user at a terminal nothing they need and might alarm them. Captures see it as any line.
void logToSystemLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Names the program in the system log; call once at start-up (optional).
void setLogIdentity(const char* programName);

}  // namespace platform
