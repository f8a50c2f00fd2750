/*
 * Formats printf-style text into one string and sends it to syslog at notice level and to every
 * live LogCapture, and for messages also to stderr.
 */
#include "Log.h"

#include "LogCapture.h"

#include <cstdio>
#include <string>
#include <syslog.h>

namespace platform {

namespace {

// vsnprintf consumes a va_list, so the length is measured on a copy; for example "%d" with 1024
// measures 4, fills a 5-byte buffer, and the resize drops the terminator. A negative length
// returns the pattern unformatted.
std::string format(const char* pattern, va_list arguments) {
    va_list measuring;
    va_copy(measuring, arguments);
    int length = std::vsnprintf(nullptr, 0, pattern, measuring);
    va_end(measuring);
    if (length < 0) return pattern;
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), pattern, arguments);
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace

void logMessageV(const char* pattern, va_list arguments) {
    std::string line = format(pattern, arguments);
    syslog(LOG_NOTICE, "%s", line.c_str());
    std::fprintf(stderr, "%s\n", line.c_str());
    LogCapture::deliver(line);
}

void logToSystemLog(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    const std::string line = format(pattern, arguments);
    va_end(arguments);
    syslog(LOG_NOTICE, "%s", line.c_str());
    LogCapture::deliver(line);
}

void logMessage(const char* pattern, ...) {
    va_list arguments;
    va_start(arguments, pattern);
    logMessageV(pattern, arguments);
    va_end(arguments);
}

void setLogIdentity(const char* programName) {
    openlog(programName, LOG_PID, LOG_USER);
}

}  // namespace platform
