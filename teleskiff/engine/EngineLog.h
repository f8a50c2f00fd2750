#pragma once

#include "Log.h"

#include <cstdint>
#include <string_view>

namespace teleskiff {

// The low 32 bits of an object's address, as the engine's log lines show it.
inline unsigned engineLogAddress(const void* object) {
    return static_cast<unsigned>(reinterpret_cast<std::uintptr_t>(object));
}

// "Class::method" out of a compiler's full function signature: without the return type, the
// namespaces and the parameter list, so a log line names the method the way a reader looks it up.
constexpr std::string_view engineLogMethod(std::string_view signature) {
    std::string_view name = signature.substr(0, signature.find('('));
    if (const auto blank = name.rfind(' '); blank != std::string_view::npos) name.remove_prefix(blank + 1);
    constexpr std::string_view ownNamespace = "teleskiff::";
    if (name.starts_with(ownNamespace)) name.remove_prefix(ownNamespace.size());
    return name;
}

}  // namespace teleskiff

// One line of the engine's log: "\t(address.line)Class::method message". The message is a printf
// format literal checked with its arguments; text from outside always goes in through "%s".
#define ENGINE_LOG_FOR(object, format, ...)                                                          \
    ::platform::logMessage("\t(%08x.%04d)%.*s " format, ::teleskiff::engineLogAddress(object),      \
                           __LINE__,                                                                 \
                           static_cast<int>(::teleskiff::engineLogMethod(__PRETTY_FUNCTION__).size()), \
                           ::teleskiff::engineLogMethod(__PRETTY_FUNCTION__).data() __VA_OPT__(, ) __VA_ARGS__)

// The same from inside a member function, for the object itself.
#define ENGINE_LOG(format, ...) ENGINE_LOG_FOR(this, format __VA_OPT__(, ) __VA_ARGS__)
