#pragma once

#include <zlib.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

namespace teleskiff::testing {

// The server's side of Tight rectangles: headers, compact lengths and filter data deflated on
// four streams that, like a server's, carry on from rectangle to rectangle until restarted.
class TightRectangleWriter {
public:
    using Bytes = std::vector<std::uint8_t>;

    TightRectangleWriter();
    ~TightRectangleWriter();
    TightRectangleWriter(const TightRectangleWriter&) = delete;
    TightRectangleWriter& operator=(const TightRectangleWriter&) = delete;

    static Bytes header(std::uint16_t x, std::uint16_t y, std::uint16_t w, std::uint16_t h);
    static Bytes compactLength(std::size_t length);
    // As a basic rectangle carries them: below 12 bytes as they are, otherwise a compact length
    // and the bytes deflated (sync-flushed) on `stream`.
    Bytes filterData(const Bytes& plain, std::size_t stream);
    Bytes deflated(const Bytes& plain, std::size_t stream);
    // A new deflate stream, as a server starts one when it asks the client for a reset.
    void restartStream(std::size_t stream);

private:
    std::array<z_stream, 4> streams_{};
};

// The parts one after the other.
TightRectangleWriter::Bytes joinedBytes(std::initializer_list<TightRectangleWriter::Bytes> parts);

}  // namespace teleskiff::testing
