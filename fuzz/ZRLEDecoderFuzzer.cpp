// ZRLEDecoder on its own: see DecoderHarness.h for the input's layout.

#include "DecoderHarness.h"
#include "RfbEncodings.h"
#include "ZRLEDecoder.h"

#include <cstddef>
#include <cstdint>

namespace {

using teleskiff::rfb::encodingZRLE;

void decode(const teleskiff::DecoderContext& context, const teleskiff::FramebufferRectangle& rect) {
    teleskiff::ZRLEDecoder(context).decode(rect);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static const teleskiff::fuzzing::DecoderHarness harness(encodingZRLE, &decode);
    return harness.run(data, size);
}
