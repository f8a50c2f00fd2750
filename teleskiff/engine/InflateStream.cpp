#include "InflateStream.h"

namespace teleskiff {

InflateStream::~InflateStream() {
    if (initialised_) inflateEnd(&stream_);
}

bool InflateStream::initialise() {
    stream_ = z_stream{};
    stream_.zalloc = Z_NULL;
    stream_.zfree = Z_NULL;
    stream_.opaque = Z_NULL;
    stream_.next_in = Z_NULL;
    stream_.avail_in = 0;
    initialised_ = inflateInit(&stream_) == Z_OK;
    return initialised_;
}

}  // namespace teleskiff
