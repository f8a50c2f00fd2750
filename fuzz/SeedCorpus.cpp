// Writes the seed corpora of the fuzz targets: a few valid rectangles of every encoding in each
// pixel layout, in the layout DecoderHarness.h describes, and read-loop streams made of them
// with the other server messages. Nothing binary is kept in the tree; the corpora are made here.
// Usage: fuzz_seeds <folder>  (one subfolder per target, named after it without "fuzz_").

#include "RfbEncodings.h"

#include <turbojpeg.h>
#include <zlib.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

using namespace teleskiff::rfb;

// A pixel layout of the decoder harness (its first byte) with the sizes it gives.
struct Layout {
    // The byte the decoder harness reads first to pick this layout.
    std::uint8_t choice;
    std::size_t pixelSize;      // framebuffer and Tight
    std::size_t zrlePixelSize;  // ZRLE's compressed pixels
};
// Layout 0 has 4-byte pixels with 3-byte ZRLE pixels, layout 1 has 2-byte pixels everywhere, and
// layout 2 has 4-byte pixels with 4-byte ZRLE pixels.
constexpr std::array<Layout, 3> decoderLayouts{{{0, 4, 3}, {1, 2, 2}, {2, 4, 4}}};

struct Geometry {
    // One byte each, as decoder seeds store them; rectangleHeader widens them to 16 bits for the
    // read loop.
    std::uint8_t x, y, w, h;
};

void append(Bytes& bytes, const Bytes& more) {
    bytes.insert(bytes.end(), more.begin(), more.end());
}

Bytes u16(std::uint16_t value) {
    // Big-endian, as RFB sends numbers: 0x1234 gives {0x12, 0x34}.
    return {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

Bytes u32(std::uint32_t value) {
    return {static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
            static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)};
}

// A colour in the framebuffer's byte order (little-endian), cut to `size` bytes.
Bytes pixel(std::size_t size, std::uint32_t value) {
    Bytes bytes;
    // Least significant byte first; for example pixel(3, 0x00204080) gives {0x80, 0x40, 0x20}, and
    // the top byte is dropped.
    for (std::size_t index = 0; index < size; ++index) bytes.push_back(static_cast<std::uint8_t>(value >> (8 * index)));
    return bytes;
}

std::uint32_t colourAt(std::size_t column, std::size_t row) {
    // A gradient that differs at every pixel: colourAt(1, 2) = 0x00204080 + 0x0301 + 2 * 0x050700
    // = 0x002A5181.
    return static_cast<std::uint32_t>(0x00204080u + column * 0x0301u + row * 0x050700u);
}

// Row by row, w * h * size bytes; a 20 x 18 rectangle of 2-byte pixels takes 720.
Bytes pixels(std::size_t size, std::size_t w, std::size_t h) {
    Bytes bytes;
    for (std::size_t row = 0; row < h; ++row)
        for (std::size_t column = 0; column < w; ++column) append(bytes, pixel(size, colourAt(column, row)));
    return bytes;
}

// A deflate stream that lasts from rectangle to rectangle, flushed after each, as servers send.
using Deflater = std::unique_ptr<z_stream, void (*)(z_stream*)>;

Deflater makeDeflater() {
    // The deleter pairs deflateEnd with delete, so a Deflater that is reassigned, as in the Tight
    // reset, ends its old stream.
    auto* stream = new z_stream{};
    if (deflateInit(stream, Z_DEFAULT_COMPRESSION) != Z_OK) throw std::runtime_error("deflateInit");
    return Deflater(stream, [](z_stream* ended) {
        deflateEnd(ended);
        delete ended;
    });
}

Bytes deflated(z_stream& stream, const Bytes& plain) {
    // The whole output has to come from the single deflate call below, because avail_out is never
    // refilled; the 64 bytes beyond deflateBound leave room for the flush.
    Bytes compressed(deflateBound(&stream, static_cast<uLong>(plain.size())) + 64);
    stream.next_in = const_cast<Bytef*>(plain.data());
    stream.avail_in = static_cast<uInt>(plain.size());
    stream.next_out = compressed.data();
    stream.avail_out = static_cast<uInt>(compressed.size());
    // A sync flush puts out all the input and ends on a byte boundary, so a decoder can inflate
    // this rectangle on its own while the dictionary carries on into the next one.
    if (deflate(&stream, Z_SYNC_FLUSH) != Z_OK) throw std::runtime_error("deflate");
    // Keeps only the bytes that were written.
    compressed.resize(compressed.size() - stream.avail_out);
    return compressed;
}

Bytes rreBody(const Geometry& g, std::size_t size) {
    // Two subrectangles follow the background, each as a pixel and then x, y, w and h in 16 bits.
    // For 24 x 20 they are 12 x 10 at (1, 1) and 24 x 1 at (0, 19); for 3 x 2 they are 1 x 1 at
    // (1, 1) and 3 x 1 at (0, 1).
    Bytes body = u32(2);
    append(body, pixel(size, 0x00102030));
    append(body, pixel(size, 0x00ff0000));
    for (int value : {1, 1, g.w / 2, g.h / 2}) append(body, u16(static_cast<std::uint16_t>(value)));
    append(body, pixel(size, 0x0000ff00));
    // int{g.w} is needed because every element of the braced list must be an int.
    for (int value : {0, g.h - 1, int{g.w}, 1}) append(body, u16(static_cast<std::uint16_t>(value)));
    return body;
}

// Tile after tile, each with another subencoding.
Bytes hextileBody(const Geometry& g, std::size_t size) {
    Bytes body;
    // kind carries on across rows, cycling 0 to 4 from tile to tile, so one rectangle mixes
    // subencodings: 64 x 64 has 16 tiles, and 24 x 20 has four.
    int kind = 0;
    for (std::size_t top = 0; top < g.h; top += 16) {
        for (std::size_t left = 0; left < g.w; left += 16, kind = (kind + 1) % 5) {
            // Edge tiles are narrower: a width of 20 gives tiles 16 and 4 wide.
            const std::size_t w = std::min<std::size_t>(16, g.w - left);
            const std::size_t h = std::min<std::size_t>(16, g.h - top);
            // Position byte 0: the tile's top-left pixel.
            const auto corner = static_cast<std::uint8_t>(0x00);
            // The size byte holds width - 1 and height - 1 in nibbles, so a 16 x 16 tile gives
            // 0x77, an 8 x 8 subrectangle. A width of 3 gives 3 / 2 - 1 = 0 (one pixel), and a
            // width of 1 gives 0 too.
            const auto extent = static_cast<std::uint8_t>((w / 2 - (w >= 2 ? 1 : 0)) << 4 | (h / 2 - (h >= 2 ? 1 : 0)));
            switch (kind) {
                case 0:
                    // Raw flag: the tile's pixels follow uncompressed.
                    body.push_back(0x01);
                    append(body, pixels(size, w, h));
                    break;
                case 1:
                    // Background only: the whole tile takes that colour.
                    body.push_back(0x02);
                    append(body, pixel(size, 0x00405060));
                    break;
                case 2:
                    // Background, foreground and any-subrects: two colours, a count of 2, then two
                    // subrectangles in the foreground colour, one of size extent at the corner and
                    // one of 1 x 1 at the tile's bottom-right pixel (position (w - 1, h - 1), size
                    // byte 0).
                    body.push_back(0x02 | 0x04 | 0x08);
                    append(body, pixel(size, 0x00111111));
                    append(body, pixel(size, 0x00eeeeee));
                    append(body, {2, corner, extent, static_cast<std::uint8_t>((w - 1) << 4 | (h - 1)), 0x00});
                    break;
                case 3:
                    // Any-subrects plus subrects-coloured, with no background: the tile keeps the
                    // background of the tile before it, and each subrectangle gives its own colour
                    // before its position and size.
                    body.push_back(0x08 | 0x10);
                    body.push_back(2);
                    append(body, pixel(size, 0x00aa0000));
                    append(body, {corner, extent});
                    append(body, pixel(size, 0x0000aa00));
                    append(body, {static_cast<std::uint8_t>((w - 1) << 4 | (h - 1)), 0x00});
                    break;
                default:
                    // No flags: the tile is filled with the background last given.
                    body.push_back(0x00);
            }
        }
    }
    return body;
}

Bytes zlibBody(z_stream& stream, const Geometry& g, std::size_t size) {
    // The whole rectangle is one deflated chunk, after its 32-bit length.
    const Bytes compressed = deflated(stream, pixels(size, g.w, g.h));
    Bytes body = u32(static_cast<std::uint32_t>(compressed.size()));
    append(body, compressed);
    return body;
}

// One ZRLE tile (the rectangles here are at most 64 x 64) of the given kind.
Bytes zrleTile(int kind, std::size_t w, std::size_t h, std::size_t cpixel) {
    Bytes tile;
    const std::size_t count = w * h;
    switch (kind) {
        case 0:
            // Subencoding 0: raw compressed pixels.
            tile.push_back(0);
            append(tile, pixels(cpixel, w, h));
            break;
        case 1:
            // Subencoding 1: the tile in a single colour.
            tile.push_back(1);
            append(tile, pixel(cpixel, 0x00123456));
            break;
        case 2:  // two colours, one bit an index
            // A palette of 2 uses one bit an index, with each row padded to a byte: a width of 20
            // takes 3 bytes a row.
            tile.push_back(2);
            append(tile, pixel(cpixel, 0x00ff00ff));
            append(tile, pixel(cpixel, 0x0000ffff));
            for (std::size_t row = 0; row < h; ++row)
                for (std::size_t byte = 0; byte < (w + 7) / 8; ++byte) tile.push_back(row % 2 ? 0xAA : 0x55);
            break;
        case 3:  // five colours, four bits an index
            // Five colours take four bits an index, two indexes a byte, so a row takes (w + 1) / 2
            // bytes; each nibble (row + byte) % 5 stays inside the palette.
            tile.push_back(5);
            for (std::uint32_t colour = 0; colour < 5; ++colour) append(tile, pixel(cpixel, 0x00101010 * (colour + 1)));
            for (std::size_t row = 0; row < h; ++row)
                for (std::size_t byte = 0; byte < (w + 1) / 2; ++byte)
                    tile.push_back(static_cast<std::uint8_t>((row + byte) % 5 << 4 | (row + byte + 1) % 5));
            break;
        case 4: {  // plain runs: a long one and single pixels
            // Subencoding 128 is plain RLE. Runs alternate between 300 pixels and 1 pixel until
            // the tile is covered: 20 x 18 = 360 pixels gives runs of 300, 1 and 59.
            tile.push_back(128);
            std::size_t left = count;
            for (std::uint32_t run = 0; left > 0; ++run) {
                const std::size_t length = std::min<std::size_t>(left, run % 2 ? 1 : 300);
                append(tile, pixel(cpixel, 0x00010203 * (run + 1)));
                std::size_t rest = length - 1;
                // A run's length minus one is written as 255s and then a final byte below 255: 300
                // gives rest 299, so 255 and then 44; a run of 1 is a single 0.
                for (; rest >= 255; rest -= 255) tile.push_back(255);
                tile.push_back(static_cast<std::uint8_t>(rest));
                left -= length;
            }
            break;
        }
        default: {  // palette runs over three colours: runs and single indexes
            // 128 + 3 is palette RLE with three colours. Even runs are an index with 0x80 and then
            // length - 1 in one byte, which suffices because runs are at most 70; odd runs are a
            // bare index, one pixel. run % 3 keeps every index below 3.
            tile.push_back(128 + 3);
            for (std::uint32_t colour = 0; colour < 3; ++colour) append(tile, pixel(cpixel, 0x00300000 >> (8 * colour)));
            std::size_t left = count;
            // A 64 x 64 tile of 4096 pixels needs about 58 pairs of a 70-pixel run and a single
            // pixel (71 pixels a pair), about 116 runs, so the byte counter stays below 256.
            for (std::uint8_t run = 0; left > 0; ++run) {
                if (run % 2 == 1) {
                    tile.push_back(static_cast<std::uint8_t>(run % 3));
                    --left;
                    continue;
                }
                const std::size_t length = std::min<std::size_t>(left, 70);
                tile.push_back(static_cast<std::uint8_t>(0x80 | run % 3));
                tile.push_back(static_cast<std::uint8_t>(length - 1));
                left -= length;
            }
        }
    }
    return tile;
}

Bytes zrleBody(z_stream& stream, const Geometry& g, std::size_t cpixel, int kind) {
    Bytes plain;
    // Cut into 64 x 64 tiles; all tiles are joined first and deflated at once.
    for (std::size_t top = 0; top < g.h; top += 64)
        for (std::size_t left = 0; left < g.w; left += 64)
            append(plain, zrleTile(kind, std::min<std::size_t>(64, g.w - left), std::min<std::size_t>(64, g.h - top), cpixel));
    const Bytes compressed = deflated(stream, plain);
    Bytes body = u32(static_cast<std::uint32_t>(compressed.size()));
    append(body, compressed);
    return body;
}

// Seven bits a byte, low bits first, with the high bit saying another byte follows, and up to
// three bytes: 300 (0x12C) gives {0xAC, 0x02}.
Bytes compactLength(std::size_t length) {
    Bytes bytes{static_cast<std::uint8_t>(length & 0x7f)};
    if (length >= 0x80) {
        bytes[0] |= 0x80;
        bytes.push_back(static_cast<std::uint8_t>(length >> 7 & 0x7f));
        if (length >= 0x4000) {
            bytes[1] |= 0x80;
            bytes.push_back(static_cast<std::uint8_t>(length >> 14));
        }
    }
    return bytes;
}

// Below 12 bytes as they are, else their compact length and the stream's deflated bytes.
Bytes tightData(z_stream& stream, const Bytes& plain) {
    // Under 12 bytes, Tight sends the data plain with no length, and the stream is left untouched,
    // so its dictionary does not move. The 3 x 2 rectangle's palette data (6 index bytes, or 2 bit
    // bytes) takes this path.
    if (plain.size() < 12) return plain;
    const Bytes compressed = deflated(stream, plain);
    Bytes data = compactLength(compressed.size());
    append(data, compressed);
    return data;
}

Bytes jpegOf(std::size_t w, std::size_t h) {
    Bytes rgb;
    for (std::size_t row = 0; row < h; ++row)
        for (std::size_t column = 0; column < w; ++column)
            append(rgb, {static_cast<std::uint8_t>(column * 4), static_cast<std::uint8_t>(row * 4), 0x80});
    // Rows are packed because the pitch is 0; 4:2:0 subsampling at quality 80.
    tjhandle handle = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    const int failed = tjCompress2(handle, rgb.data(), static_cast<int>(w), 0, static_cast<int>(h), TJPF_RGB, &jpeg,
                                   &size, TJSAMP_420, 80, 0);
    Bytes bytes;
    // The JPEG buffer and the handle are released before a failure throws, so both paths free
    // them.
    if (failed == 0) bytes.assign(jpeg, jpeg + size);
    tjFree(jpeg);
    tjDestroy(handle);
    if (failed != 0) throw std::runtime_error("tjCompress2");
    return bytes;
}

// The Tight streams 0 to 3, each used by one kind of rectangle below.
struct TightStreams {
    // One deflate stream for each Tight stream number, 0 to 3.
    std::array<Deflater, 4> streams{makeDeflater(), makeDeflater(), makeDeflater(), makeDeflater()};
};

Bytes tightBody(TightStreams& tight, const Geometry& g, std::size_t size, int kind) {
    const std::size_t count = std::size_t{g.w} * g.h;
    Bytes body;
    switch (kind) {
        case 0:  // fill
            // 0x80 is fill compression: one pixel stands for the whole rectangle.
            body.push_back(0x80);
            append(body, pixel(size, 0x00336699));
            break;
        case 1:  // copy on stream 0, no explicit filter
            // Control byte 0: basic compression on stream 0 with no filter byte, which means the
            // copy filter.
            body.push_back(0x00);
            append(body, tightData(*tight.streams[0], pixels(size, g.w, g.h)));
            break;
        case 2: {  // two-colour palette on stream 1: one bit a pixel, rows padded to bytes
            // 0x40 marks an explicit filter and 0x10 picks stream 1; filter 1 is the palette, and
            // the next byte is the number of colours minus one, so 1 means two colours.
            append(body, {0x40 | 0x10, 1, 1});
            append(body, pixel(size, 0x00000000));
            append(body, pixel(size, 0x00ffffff));
            Bytes bits;
            for (std::size_t row = 0; row < g.h; ++row)
                for (std::size_t byte = 0; byte < (g.w + 7u) / 8; ++byte) bits.push_back(row % 2 ? 0x0F : 0xF0);
            append(body, tightData(*tight.streams[1], bits));
            break;
        }
        case 3: {  // four-colour palette on stream 2: a byte a pixel
            // Stream 2 with a palette of 3 + 1 = 4 colours; with more than two colours each index
            // takes a whole byte.
            append(body, {0x40 | 0x20, 1, 3});
            // The colours are 0x400000, 0x040000, 0x004000 and 0x000400.
            for (std::uint32_t colour = 0; colour < 4; ++colour) append(body, pixel(size, 0x00400000 >> (4 * colour)));
            Bytes indexes;
            for (std::size_t index = 0; index < count; ++index) indexes.push_back(static_cast<std::uint8_t>(index % 4));
            append(body, tightData(*tight.streams[2], indexes));
            break;
        }
        case 4:  // gradient on stream 3
            // Stream 3 (0x30) with filter 2, the gradient.
            append(body, {0x40 | 0x30, 2});
            append(body, tightData(*tight.streams[3], pixels(size, g.w, g.h)));
            break;
        case 5: {  // JPEG
            // 0x90 is JPEG compression: a compact length and then the JPEG data, never deflated.
            body.push_back(0x90);
            const Bytes jpeg = jpegOf(g.w, g.h);
            append(body, compactLength(jpeg.size()));
            append(body, jpeg);
            break;
        }
        default:  // every stream reset, then a copy on stream 0, which the server begins anew
            // The low four bits ask the decoder to reset streams 0 to 3, and the high nibble of 0
            // is basic compression on stream 0. Making every Deflater anew keeps this side in step
            // with that reset.
            body.push_back(0x0F);
            for (Deflater& stream : tight.streams) stream = makeDeflater();
            append(body, tightData(*tight.streams[0], pixels(size, g.w, g.h)));
    }
    return body;
}

// One rectangle inside the area, one covering 64 x 64, and a 3 x 2 one whose last pixel is at
// column 63 and row 63.
constexpr std::array<Geometry, 3> geometries{{{8, 8, 24, 20}, {0, 0, 64, 64}, {60, 61, 3, 2}}};

void writeSeed(const std::filesystem::path& folder, const std::string& name, const Bytes& bytes) {
    // Makes the folder and any missing parents, and does nothing if it already exists.
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Checked after the write, so a failed open and a failed write both throw.
    if (!out) throw std::runtime_error("cannot write " + (folder / name).string());
}

// A decoder seed: the layout byte, then each rectangle's geometry and body.
template <typename Body>
void writeDecoderSeeds(const std::filesystem::path& folder, const std::string& prefix, int kinds, Body body) {
    for (const Layout& layout : decoderLayouts) {
        for (int kind = 0; kind < kinds; ++kind) {
            // Each seed is the layout byte, then for every geometry its four bytes and its body.
            Bytes seed{layout.choice};
            for (const Geometry& g : geometries) {
                append(seed, {g.x, g.y, g.w, g.h});
                append(seed, body(layout, g, kind));
            }
            writeSeed(folder, prefix + "-layout" + std::to_string(layout.choice) + "-kind" + std::to_string(kind), seed);
        }
    }
}

Bytes rectangleHeader(const Geometry& g, std::int32_t encoding) {
    Bytes header;
    // Four 16-bit fields, then the encoding as 32 bits; a negative pseudo-encoding passes through
    // the unsigned cast as its two's complement bytes.
    for (std::uint16_t value : {g.x, g.y, g.w, g.h}) append(header, u16(value));
    append(header, u32(static_cast<std::uint32_t>(encoding)));
    return header;
}

// The read loop's streams: for each pixel size an update with a rectangle of every encoding,
// then the other messages and pseudo-encodings.
void writeReadLoopSeeds(const std::filesystem::path& folder) {
    for (const bool sixteenBit : {false, true}) {
        const std::size_t size = sixteenBit ? 2 : 4;
        // ZRLE takes 3-byte pixels in the 32-bit, depth-24 format and 2-byte pixels in the 16-bit
        // one.
        const std::size_t zrleSize = sixteenBit ? 2 : 3;
        // Ends at (24, 24), inside the 64 x 64 framebuffer of the session.
        const Geometry g{4, 6, 20, 18};
        // Used by the Zlib rectangle and then by each ZRLE rectangle, in that order.
        Deflater zstream = makeDeflater();
        TightStreams tight;
        Bytes rectangles;
        int count = 0;
        auto add = [&](std::int32_t encoding, const Bytes& body) {
            append(rectangles, rectangleHeader(g, encoding));
            append(rectangles, body);
            ++count;
        };
        add(encodingRaw, pixels(size, g.w, g.h));
        // CopyRect's body: source x 1 and source y 2 in 16 bits.
        add(encodingCopyRect, Bytes{0, 1, 0, 2});
        add(encodingRRE, rreBody(g, size));
        add(encodingHextile, hextileBody(g, size));
        add(encodingZlib, zlibBody(*zstream, g, size));
        // With the five rectangles before, 6 ZRLE and 7 Tight rectangles make count 18.
        for (int kind = 0; kind < 6; ++kind) add(encodingZRLE, zrleBody(*zstream, g, zrleSize, kind));
        for (int kind = 0; kind < 7; ++kind) add(encodingTight, tightBody(tight, g, size, kind));
        // The first byte is 1 for the 16-bit stream and 0 for the 32-bit one; message type 0 and
        // its padding byte follow, then the rectangle count.
        Bytes update{sixteenBit ? std::uint8_t{1} : std::uint8_t{0}, 0, 0};
        append(update, u16(static_cast<std::uint16_t>(count)));
        append(update, rectangles);
        const std::string suffix = sixteenBit ? "-16bit" : "-32bit";
        writeSeed(folder, "update" + suffix, update);

        // After the same first byte: message 2 (one byte, no body), then message 3 with three
        // padding bytes, a 32-bit length of 5 and the text.
        Bytes messages{sixteenBit ? std::uint8_t{1} : std::uint8_t{0}, 2, 3, 0, 0, 0};
        append(messages, u32(5));
        append(messages, {'h', 'e', 'l', 'l', 'o'});
        // Another type 0 message with its padding, announcing five rectangles: the four that
        // follow plus the LastRectangle.
        append(messages, {0, 0});
        append(messages, u16(5));
        append(messages, rectangleHeader({1, 1, 0, 0}, encodingPointerPos));
        append(messages, rectangleHeader({0, 0, 4, 2}, encodingRichCursor));
        append(messages, pixels(size, 4, 2));
        // The cursor's mask: (4 + 7) / 8 = 1 byte a row for two rows.
        append(messages, {0xF0, 0xF0});
        append(messages, rectangleHeader({0, 0, 80, 48}, encodingResolutionChange));
        append(messages, rectangleHeader({0, 0, 80, 48}, encodingPixelFormatChange));
        // 16 bits a pixel, depth 16, little-endian, true colour, 31 each, shifts 10 5 0
        append(messages, {16, 16, 0, 1, 0, 31, 0, 31, 0, 31, 10, 5, 0, 0, 0, 0});
        // The fifth rectangle ends the update.
        append(messages, rectangleHeader({0, 0, 0, 0}, encodingLastRectangle));
        // A second update, with one rectangle.
        append(messages, {0, 0});
        append(messages, u16(1));
        append(messages, rectangleHeader({70, 40, 10, 8}, encodingRaw));
        // 2-byte pixels, because the format change above set 16 bits a pixel; 70 + 10 and 40 + 8
        // end exactly at the new 80 x 48 size.
        append(messages, pixels(2, 10, 8));
        writeSeed(folder, "messages" + suffix, messages);
    }
}

void writeAllSeeds(const std::filesystem::path& root) {
    writeReadLoopSeeds(root / "read_loop");
    writeDecoderSeeds(root / "rre_decoder", "rre", 1,
                      [](const Layout& layout, const Geometry& g, int) { return rreBody(g, layout.pixelSize); });
    writeDecoderSeeds(root / "hextile_decoder", "hextile", 1,
                      [](const Layout& layout, const Geometry& g, int) { return hextileBody(g, layout.pixelSize); });
    for (const Layout& layout : decoderLayouts) {
        // One stream per seed file, continued from rectangle to rectangle.
        Deflater zstream = makeDeflater();
        Bytes seed{layout.choice};
        for (const Geometry& g : geometries) {
            append(seed, {g.x, g.y, g.w, g.h});
            append(seed, zlibBody(*zstream, g, layout.pixelSize));
        }
        writeSeed(root / "zlib_decoder", "zlib-layout" + std::to_string(layout.choice), seed);
        for (int kind = 0; kind < 6; ++kind) {
            // Each kind's file starts from a new stream and carries it through its three
            // rectangles.
            Deflater zrleStream = makeDeflater();
            Bytes zrleSeed{layout.choice};
            for (const Geometry& g : geometries) {
                append(zrleSeed, {g.x, g.y, g.w, g.h});
                append(zrleSeed, zrleBody(*zrleStream, g, layout.zrlePixelSize, kind));
            }
            writeSeed(root / "zrle_decoder", "zrle-layout" + std::to_string(layout.choice) + "-kind" + std::to_string(kind),
                      zrleSeed);
        }
        for (int kind = 0; kind < 7; ++kind) {
            // New streams for every file, so each Tight seed starts every stream from its
            // beginning.
            TightStreams tight;
            Bytes tightSeed{layout.choice};
            for (const Geometry& g : geometries) {
                append(tightSeed, {g.x, g.y, g.w, g.h});
                append(tightSeed, tightBody(tight, g, layout.pixelSize, kind));
            }
            writeSeed(root / "tight_decoder",
                      "tight-layout" + std::to_string(layout.choice) + "-kind" + std::to_string(kind), tightSeed);
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // Exits with 2 on wrong usage, with 1 on a failure while writing, and with 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <folder>\n", argv[0]);
        return 2;
    }
    try {
        writeAllSeeds(argv[1]);
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "fuzz_seeds: %s\n", failure.what());
        return 1;
    }
    return 0;
}
