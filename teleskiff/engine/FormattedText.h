#pragma once

#include <cstdarg>
#include <cstdio>
#include <string>

namespace teleskiff {

// printf into a string, for reasons and texts that carry numbers. The format is checked by the
// compiler; outside text goes in through "%s".
inline std::string formattedText(const char* format, ...) __attribute__((format(printf, 1, 2)));

inline std::string formattedText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    va_list measuring;
    va_copy(measuring, arguments);
    const int length = std::vsnprintf(nullptr, 0, format, measuring);
    va_end(measuring);
    std::string text(length > 0 ? static_cast<std::size_t>(length) : 0, '\0');
    if (length > 0) std::vsnprintf(text.data(), text.size() + 1, format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace teleskiff
