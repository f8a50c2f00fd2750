#pragma once

#include <zlib.h>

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

    z_stream* get() { return &stream_; }
    bool isInitialised() const { return initialised_; }

private:
    z_stream stream_{};
    bool initialised_ = false;
};

}  // namespace teleskiff
