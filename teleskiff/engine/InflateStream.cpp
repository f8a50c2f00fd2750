/*
 * Owns one z_stream for the life of its owner. initialise must succeed before inflateAll is used.
 * Each inflateAll call continues the same stream, and the destructor ends the stream only if
 * initialisation worked.
 */
#include "InflateStream.h"

namespace teleskiff {

InflateStream::~InflateStream() {
    // inflateEnd is skipped when inflateInit failed or never ran.
    if (initialised_) inflateEnd(&stream_);
}

bool InflateStream::initialise() {
    // Clears any earlier state before the fields zlib requires are set.
    stream_ = z_stream{};
    stream_.zalloc = Z_NULL;
    stream_.zfree = Z_NULL;
    stream_.opaque = Z_NULL;
    stream_.next_in = Z_NULL;
    stream_.avail_in = 0;
    initialised_ = inflateInit(&stream_) == Z_OK;
    return initialised_;
}

InflateStream::Result InflateStream::inflateAll(const std::uint8_t* input, std::size_t length, std::uint8_t* output,
                                                std::size_t capacity) {
    // Returns before touching the stream, so no empty inflate call reaches zlib.
    if (length == 0) return {true, Z_OK, 0};
    stream_.next_in = const_cast<Bytef*>(input);
    stream_.avail_in = static_cast<uInt>(length);
    stream_.next_out = output;
    stream_.avail_out = static_cast<uInt>(capacity);
    const int status = inflate(&stream_, Z_SYNC_FLUSH);
    // For example, a capacity of 4096 with 96 bytes of avail_out left gives 4000.
    const std::size_t produced = capacity - stream_.avail_out;
    const bool ok = status == Z_OK && stream_.avail_in == 0 && stream_.avail_out > 0;
    return {ok, status, produced};
}

}  // namespace teleskiff
