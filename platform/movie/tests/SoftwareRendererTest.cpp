/*
 * Checks which OpenGL renderer strings count as drawn by the processor rather than by a graphics
 * card.
 */
#include "SoftwareRenderer.h"

#include <gtest/gtest.h>

#include <string_view>

namespace {

struct RendererCase {
    std::string_view name;
    bool software;
};

TEST(SoftwareRenderer, tellsProcessorDrawnRenderersFromGraphicsCards)
{
    for (const RendererCase& renderer : {
             // Matching ignores case and finds the name inside a longer string, while LLVM alone,
             // as in the AMD string, does not count; an empty string is not software.
             RendererCase{"llvmpipe (LLVM 15.0.6, 256 bits)", true},
             RendererCase{"softpipe", true},
             RendererCase{"Mesa X11 swrast", true},
             RendererCase{"Software Rasterizer", true},
             RendererCase{"LLVMPIPE", true},
             RendererCase{"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
             RendererCase{"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0)", false},
             RendererCase{"NVIDIA GeForce GTX 1060/PCIe/SSE2", false},
             RendererCase{"", false},
         })
        EXPECT_EQ(platform::movie::isSoftwareRenderer(renderer.name), renderer.software) << renderer.name;
}

}  // namespace
