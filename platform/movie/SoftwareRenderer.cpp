/*
 * Lowercases the renderer name and reports whether any listed software rasterizer name occurs
 * anywhere in it, so case and surrounding text such as version numbers do not matter; an empty
 * name matches nothing.
 */
#include "SoftwareRenderer.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

namespace platform::movie {

namespace {

constexpr std::array<std::string_view, 4> kSoftwareRendererNames{"llvmpipe", "softpipe", "swrast", "software rasterizer"};

}  // namespace

bool isSoftwareRenderer(std::string_view rendererName)
{
    std::string lowered(rendererName);
    // Each character passes through unsigned char because std::tolower takes no negative values
    // other than EOF.
    std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                   [](unsigned char character) { return static_cast<char>(std::tolower(character)); });
    return std::any_of(kSoftwareRendererNames.begin(), kSoftwareRendererNames.end(),
                       [&](std::string_view name) { return lowered.find(name) != std::string::npos; });
}

}  // namespace platform::movie
