// HextileDecoder on its own: see DecoderHarness.h for the input's layout.

#include "DecoderHarness.h"
#include "HextileDecoder.h"
#include "RfbEncodings.h"

#include <cstddef>
#include <cstdint>

namespace {

using teleskiff::rfb::encodingHextile;

// Builds a new HextileDecoder on the shared context for each rectangle.
void decode(const teleskiff::DecoderContext& context, const teleskiff::FramebufferRectangle& rect) {
    teleskiff::HextileDecoder(context).decode(rect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Built once per process, the harness puts encodingHextile into every header it announces.
    static const teleskiff::fuzzing::DecoderHarness harness(encodingHextile, &decode);
    return harness.run(data, size);
}
