#pragma once

#include <string_view>

namespace platform::movie {

// Whether an OpenGL renderer's name (GL_RENDERER) is one that draws on the processor: Mesa's
// llvmpipe, softpipe and swrast, and the like. There every full-size pass of the movie's
// picture costs processor time that a graphics card would otherwise spend.
bool isSoftwareRenderer(std::string_view rendererName);

}  // namespace platform::movie
