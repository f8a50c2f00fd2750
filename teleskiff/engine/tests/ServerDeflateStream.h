#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace teleskiff::testing {

// The server's side of RFB's shared zlib stream: one deflate stream for the whole connection,
// flushed at the end of every rectangle so the client can inflate each one as it arrives.
class ServerDeflateStream {
public:
    ServerDeflateStream() {
        if (deflateInit(&stream_, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit failed");
    }
    ~ServerDeflateStream() { deflateEnd(&stream_); }
    ServerDeflateStream(const ServerDeflateStream&) = delete;
    ServerDeflateStream& operator=(const ServerDeflateStream&) = delete;

    std::vector<std::uint8_t> flushed(const std::vector<std::uint8_t>& plain) {
        std::vector<std::uint8_t> compressed(deflateBound(&stream_, static_cast<uLong>(plain.size())) + 64);
        stream_.next_in = const_cast<Bytef*>(plain.data());
        stream_.avail_in = static_cast<uInt>(plain.size());
        stream_.next_out = compressed.data();
        stream_.avail_out = static_cast<uInt>(compressed.size());
        if (deflate(&stream_, Z_SYNC_FLUSH) != Z_OK || stream_.avail_in != 0 || stream_.avail_out == 0)
            throw std::runtime_error("deflate did not take the whole rectangle");
        compressed.resize(compressed.size() - stream_.avail_out);
        return compressed;
    }

private:
    z_stream stream_{};
};

}  // namespace teleskiff::testing
