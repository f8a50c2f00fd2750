#pragma once

#include <cstdint>
#include <string_view>

namespace teleskiff {

// What an OpenGL context offers the renderer, read from its renderer and extension strings.
struct ContextFeatures {
    bool supportssmartzoom = false;      // frame-buffer objects
    bool supportsquartcomposer = false;  // never on Linux: the Apple pixel-buffer extension
    bool supportsshader = false;         // shader objects
    std::uint16_t ragebug = 0;           // 1: tiles drawn one row lower (an old chip's fault)

    // The checks with their log lines (naming `logObject`); `extensions` null when the context
    // gave none, which turns every feature off.
    static ContextFeatures check(const void* logObject, std::string_view renderer, const char* extensions);

    // Whether the space-separated list holds exactly this name.
    static bool hasExtension(std::string_view extensions, std::string_view name);
};

}  // namespace teleskiff
