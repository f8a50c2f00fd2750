#pragma once

#include <zlib.h>

#include <cstddef>
#include <cstdint>

namespace teleskiff {

// One zlib inflate stream that lives as long as its owner: RFB's Zlib, ZRLE and Tight encodings
// carry the stream's state from one rectangle to the next.
class InflateStream {
public:
    InflateStream() = default;
    ~InflateStream();
    InflateStream(const InflateStream&) = delete;
    InflateStream& operator=(const InflateStream&) = delete;

    // With zlib's defaults (no custom allocator, zlib header expected). False when zlib refuses.
    bool initialise();

    struct Result {
        bool ok;
        int status;            // what inflate returned
        std::size_t produced;  // bytes written to the output
    };

    // One inflate call with Z_SYNC_FLUSH over all `length` bytes into `output`. It fails unless
    // zlib answers Z_OK, takes every input byte and leaves room in the output: input left over
    // (or output still pending) would put every later rectangle of the stream out of step.
    // Nothing is inflated for no input.
    Result inflateAll(const std::uint8_t* input, std::size_t length, std::uint8_t* output, std::size_t capacity);

    z_stream* get() { return &stream_; }
    bool isInitialised() const { return initialised_; }

private:
    z_stream stream_{};
    bool initialised_ = false;
};

}  // namespace teleskiff
