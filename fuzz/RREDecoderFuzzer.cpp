// RREDecoder on its own: see DecoderHarness.h for the input's layout.

#include "DecoderHarness.h"
#include "RfbEncodings.h"
#include "RREDecoder.h"

#include <cstddef>
#include <cstdint>

namespace {

using teleskiff::rfb::encodingRRE;

void decode(const teleskiff::DecoderContext& context, const teleskiff::FramebufferRectangle& rect) {
    teleskiff::RREDecoder(context).decode(rect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const teleskiff::fuzzing::DecoderHarness harness(encodingRRE, &decode);
    return harness.run(data, size);
}
