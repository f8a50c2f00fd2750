/*
 * Builds the server's bytes of Tight rectangles for tests: headers, compact lengths and filter
 * data deflated on one of four zlib streams. The constructor opens all four streams and the
 * destructor ends them. deflated sync-flushes instead of finishing, so each stream keeps its
 * history between calls, and data written on one stream must be inflated in the order it was
 * written. restartStream replaces one stream with a new one, and joinedBytes concatenates parts in
 * order.
 */
#include "TightRectangleWriter.h"

#include <stdexcept>

namespace teleskiff::testing {

TightRectangleWriter::TightRectangleWriter() {
    for (std::size_t stream = 0; stream < streams_.size(); ++stream) {
        if (deflateInit(&streams_[stream], Z_DEFAULT_COMPRESSION) != Z_OK)
            throw std::runtime_error("zlib refused a deflate stream");
    }
}

TightRectangleWriter::~TightRectangleWriter() {
    for (z_stream& stream : streams_) deflateEnd(&stream);
}

TightRectangleWriter::Bytes TightRectangleWriter::header(std::uint16_t x, std::uint16_t y, std::uint16_t w,
                                                         std::uint16_t h) {
    auto high = [](std::uint16_t value) { return static_cast<std::uint8_t>(value >> 8); };
    auto low = [](std::uint16_t value) { return static_cast<std::uint8_t>(value); };
    // x, y, w and h are written big-endian, followed by the encoding as a 32-bit big-endian 7.
    return {high(x), low(x), high(y), low(y), high(w), low(w), high(h), low(h), 0, 0, 0, 7};
}

// Writes seven bits per byte, lowest first, with the top bit marking that another byte follows. A
// third byte takes the bits from 14 up. For example, 300 becomes 0xAC, 0x02.
TightRectangleWriter::Bytes TightRectangleWriter::compactLength(std::size_t length) {
    Bytes bytes{static_cast<std::uint8_t>(length & 0x7F)};
    if (length > 0x7F) {
        bytes[0] |= 0x80;
        bytes.push_back(static_cast<std::uint8_t>(length >> 7 & 0x7F));
        if (length > 0x3FFF) {
            bytes[1] |= 0x80;
            bytes.push_back(static_cast<std::uint8_t>(length >> 14));
        }
    }
    return bytes;
}

TightRectangleWriter::Bytes TightRectangleWriter::filterData(const Bytes& plain, std::size_t stream) {
    if (plain.size() < 12) return plain;
    const Bytes compressed = deflated(plain, stream);
    return joinedBytes({compactLength(compressed.size()), compressed});
}

TightRectangleWriter::Bytes TightRectangleWriter::deflated(const Bytes& plain, std::size_t stream) {
    z_stream& deflater = streams_.at(stream);
    // deflateBound plus a 64-byte margin leaves room for the sync-flush marker. A single deflate
    // call must then take all the input, or the method throws.
    Bytes compressed(deflateBound(&deflater, static_cast<uLong>(plain.size())) + 64);
    deflater.next_in = const_cast<Bytef*>(plain.data());
    deflater.avail_in = static_cast<uInt>(plain.size());
    deflater.next_out = compressed.data();
    deflater.avail_out = static_cast<uInt>(compressed.size());
    if (deflate(&deflater, Z_SYNC_FLUSH) != Z_OK || deflater.avail_in != 0)
        throw std::runtime_error("deflate did not take the data");
    // Trims the buffer to the bytes actually written.
    compressed.erase(compressed.end() - deflater.avail_out, compressed.end());  // the unused tail
    return compressed;
}

void TightRectangleWriter::restartStream(std::size_t stream) {
    z_stream& deflater = streams_.at(stream);
    deflateEnd(&deflater);
    // The struct is zeroed before deflateInit, so its allocator fields are null again and zlib
    // uses its defaults.
    deflater = z_stream{};
    if (deflateInit(&deflater, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("zlib refused a restart");
}

TightRectangleWriter::Bytes joinedBytes(std::initializer_list<TightRectangleWriter::Bytes> parts) {
    TightRectangleWriter::Bytes bytes;
    for (const auto& part : parts) bytes.insert(bytes.end(), part.begin(), part.end());
    return bytes;
}

}  // namespace teleskiff::testing
