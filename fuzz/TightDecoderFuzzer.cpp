// TightDecoder on its own: see DecoderHarness.h for the input's layout.

#include "DecoderHarness.h"
#include "RfbEncodings.h"
#include "TightDecoder.h"

#include <cstddef>
#include <cstdint>

namespace {

using teleskiff::rfb::encodingTight;

void decode(const teleskiff::DecoderContext& context, const teleskiff::FramebufferRectangle& rect) {
    teleskiff::TightDecoder(context).decode(rect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const teleskiff::fuzzing::DecoderHarness harness(encodingTight, &decode);
    return harness.run(data, size);
}
