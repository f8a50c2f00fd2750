/*
 * Packs and unpacks zlib data with one zlib call each. Wrapper classes end every stream that was
 * set up, so each early return releases it. Both functions refuse empty input and any size whose
 * tenfold would overflow zlib's unsigned counters. Unpacking needs the stream to end within a
 * buffer ten times the input; packing flushes to a byte boundary without ending the stream.
 */
#include "ZlibAddition.h"

#include "EngineLog.h"

#include <zlib.h>

#include <climits>

namespace teleskiff {

namespace {

// The unpacked output gets this many times the input: 1000 packed bytes get a 10000-byte buffer,
// and a stream that unpacks to more fails.
constexpr std::size_t inflatedSizeFactor = 10;
// 15 is the largest window and selects the zlib header and checksum; a memory level of 9 is
// deflate's most.
constexpr int windowBits = 15;
constexpr int memoryLevel = 9;

// Releases a zlib stream however the call ends.
class Inflater {
public:
    Inflater() = default;
    ~Inflater() {
        if (open_) inflateEnd(&stream_);
    }
    // Copying is deleted so that no two objects end the same stream.
    Inflater(const Inflater&) = delete;
    Inflater& operator=(const Inflater&) = delete;

    // open_ records success, so the destructor calls inflateEnd only on a stream that was set up;
    // the zeroed stream_ leaves zlib its default allocators.
    bool open() { return open_ = inflateInit(&stream_) == Z_OK; }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    bool open_ = false;
};

class Deflater {
public:
    Deflater() = default;
    ~Deflater() {
        if (open_) deflateEnd(&stream_);
    }
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    bool open(int level) {
        return open_ = deflateInit2(&stream_, level, Z_DEFLATED, windowBits, memoryLevel, Z_DEFAULT_STRATEGY) == Z_OK;
    }
    z_stream& stream() { return stream_; }

private:
    z_stream stream_{};
    bool open_ = false;
};

// zlib counts in unsigned ints; larger inputs are not ours to pack in one call.
bool fitsOneCall(std::size_t size) {
    // With 32-bit unsigned ints the limit is 429496729 bytes, whose tenfold still fits avail_out.
    return size <= UINT_MAX / inflatedSizeFactor;
}

}  // namespace

std::optional<std::vector<std::uint8_t>> ZlibAddition::uncompress(std::span<const std::uint8_t> data) {
    if (data.empty() || !fitsOneCall(data.size())) return std::nullopt;
    Inflater inflater;
    if (!inflater.open()) {
        ENGINE_LOG_FOR(data.data(), "Error initializing Zlib");
        return std::nullopt;
    }
    std::vector<std::uint8_t> output(data.size() * inflatedSizeFactor);
    z_stream& stream = inflater.stream();
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    // One call gets the whole input and buffer, so anything short of Z_STREAM_END is a failure,
    // including a buffer that filled before the end.
    if (inflate(&stream, Z_SYNC_FLUSH) != Z_STREAM_END) {
        ENGINE_LOG_FOR(data.data(), "Zlib inflate error %d", static_cast<int>(stream.total_out));
        return std::nullopt;
    }
    output.resize(stream.total_out);
    return output;
}

// Sized by deflateBound, so incompressible input fits too; a call that leaves input unread or
// output pending is a failure, never a short result.
std::optional<std::vector<std::uint8_t>> ZlibAddition::compressWithLevel(std::span<const std::uint8_t> data,
                                                                         int level) {
    if (data.empty() || !fitsOneCall(data.size())) return std::nullopt;
    Deflater deflater;
    if (!deflater.open(level)) {
        ENGINE_LOG_FOR(data.data(), "Zlib deflate error");
        return std::nullopt;
    }
    z_stream& stream = deflater.stream();
    // deflateBound reads the stream's settings, so the buffer is sized only after open.
    std::vector<std::uint8_t> output(deflateBound(&stream, static_cast<uLong>(data.size())));
    stream.next_in = const_cast<Bytef*>(data.data());
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = output.data();
    stream.avail_out = static_cast<uInt>(output.size());
    const int result = deflate(&stream, Z_SYNC_FLUSH);
    if (result != Z_OK || stream.avail_in != 0 || stream.avail_out == 0) {
        ENGINE_LOG_FOR(data.data(), "Zlib deflate error");
        return std::nullopt;
    }
    output.resize(stream.total_out);
    return output;
}

}  // namespace teleskiff
