#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace teleskiff {

// Whole zlib streams packed and unpacked in one call, as the renderer keeps its stored shader.
class ZlibAddition {
public:
    // The unpacked bytes of a zlib stream that ends within ten times its own length; nothing
    // (with a log line) for empty input, a damaged stream, or one that does not end there.
    static std::optional<std::vector<std::uint8_t>> uncompress(std::span<const std::uint8_t> data);

    // The bytes deflated at `level` and flushed to a byte boundary (the stream is not ended);
    // nothing for empty input, or with "Zlib deflate error" when zlib could not take all of it.
    static std::optional<std::vector<std::uint8_t>> compressWithLevel(std::span<const std::uint8_t> data, int level);
};

}  // namespace teleskiff
