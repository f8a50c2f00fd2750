/*
 * Decides, from a context's renderer name and extension string, which renderer features to use,
 * and logs each feature left off. check looks up whole extension names through hasExtension and
 * matches the renderer name without regard to case. A null extension string returns every feature
 * off without further checks.
 */
#include "ContextFeatures.h"

#include "EngineLog.h"

#include <algorithm>
#include <cctype>

namespace teleskiff {

namespace {

// The cast to unsigned char keeps tolower away from negative char values.
bool containsIgnoringCase(std::string_view text, std::string_view part) {
    const auto lower = [](char letter) { return std::tolower(static_cast<unsigned char>(letter)); };
    return std::search(text.begin(), text.end(), part.begin(), part.end(),
                       [&](char a, char b) { return lower(a) == lower(b); }) != text.end();
}

}  // namespace

bool ContextFeatures::hasExtension(std::string_view extensions, std::string_view name) {
    while (!extensions.empty()) {
        // Compares one word at a time, from the start up to the next space (or to the end on
        // npos), so a name that only begins a longer extension never matches. Example: with "GL_A
        // GL_AB" and name "GL_AB", "GL_A" fails, it and its space are dropped, then "GL_AB"
        // matches.
        const std::size_t end = extensions.find(' ');
        if (extensions.substr(0, end) == name) return true;
        if (end == std::string_view::npos) break;
        extensions.remove_prefix(end + 1);
    }
    return false;
}

ContextFeatures ContextFeatures::check(const void* logObject, std::string_view renderer, const char* extensions) {
    ContextFeatures features;
    if (extensions == nullptr) {
        ENGINE_LOG_FOR(logObject, "Did not get any GL extensions - disabling all special features");
        return features;
    }
    const std::string_view list(extensions);
    // The workaround applies only when rectangle textures are missing and the renderer names that
    // chip.
    if (!hasExtension(list, "GL_ARB_texture_rectangle") && containsIgnoringCase(renderer, "ATi Rage 128")) {
        ENGINE_LOG_FOR(logObject, "Inserting Rage128 workaround:");
        features.ragebug = 1;
    }
    features.supportssmartzoom = hasExtension(list, "GL_EXT_framebuffer_object");
    if (!features.supportssmartzoom) ENGINE_LOG_FOR(logObject, "Machine does not support smart zoom:%s", extensions);
    features.supportsquartcomposer =
        hasExtension(list, "GL_EXT_texture_rectangle") && hasExtension(list, "GL_APPLE_pixel_buffer");
    if (!features.supportsquartcomposer)
        ENGINE_LOG_FOR(logObject, "Graphics card does not support quartz compositions");
    features.supportsshader = hasExtension(list, "GL_ARB_shader_objects");
    if (!features.supportsshader) ENGINE_LOG_FOR(logObject, "Graphics card does not support shaders:%s", extensions);
    return features;
}

}  // namespace teleskiff
