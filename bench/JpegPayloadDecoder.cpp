/*
 * Decodes the recorded JPEG payloads with one TurboJPEG decompressor handle, made in the
 * constructor and destroyed in the destructor. The constructor sizes one output buffer for the
 * largest payload, and decodeAll decodes every payload into that same buffer. Each decode
 * overwrites the one before, so only the pixel count survives. inputBytes sums the compressed
 * lengths.
 */
#include "JpegPayloadDecoder.h"

#include <turbojpeg.h>

#include <stdexcept>
#include <string>

namespace teleskiff {

JpegPayloadDecoder::JpegPayloadDecoder(std::span<const std::uint8_t> stream, const RfbStreamSummary& summary)
    : stream_(stream), summary_(summary), decompressor_(tjInitDecompress()) {
    if (decompressor_ == nullptr) throw std::runtime_error("no TurboJPEG decompressor");
    std::size_t largest = 0;
    for (const auto& payload : summary_.jpegPayloads)
        largest = std::max(largest, std::size_t{payload.width} * payload.height * 4);
    output_.resize(largest);
}

JpegPayloadDecoder::~JpegPayloadDecoder() {
    tjDestroy(decompressor_);
}

// Like the engine, it reads each header first and decodes only images of their rectangle's size.
std::size_t JpegPayloadDecoder::decodeAll() {
    std::size_t pixels = 0;
    for (const auto& payload : summary_.jpegPayloads) {
        int width = 0;
        int height = 0;
        int subsampling = 0;
        int colourspace = 0;
        // A header that fails to parse is passed over without counting its pixels, and so is one
        // of another size. Only a failed decode throws.
        if (tjDecompressHeader3(decompressor_, stream_.data() + payload.bytes.offset,
                                static_cast<unsigned long>(payload.bytes.length), &width, &height, &subsampling,
                                &colourspace) != 0 ||
            width != payload.width || height != payload.height)
            continue;
        if (tjDecompress2(decompressor_, stream_.data() + payload.bytes.offset,
                          static_cast<unsigned long>(payload.bytes.length), output_.data(), payload.width,
                          payload.width * 4, payload.height, TJPF_BGRX, 0) != 0)
            throw std::runtime_error(std::string("TurboJPEG refused a recorded payload: ") +
                                     tjGetErrorStr2(decompressor_));
        pixels += std::size_t{payload.width} * payload.height;
    }
    return pixels;
}

std::size_t JpegPayloadDecoder::inputBytes() const {
    std::size_t total = 0;
    for (const auto& payload : summary_.jpegPayloads) total += payload.bytes.length;
    return total;
}

}  // namespace teleskiff
