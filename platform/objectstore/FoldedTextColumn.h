#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform::objectstore {

class ManagedObject;

// One attribute's texts of a fixed list of objects (rows), lower-cased and packed into
// buffers where they are plain ASCII: asking CONTAINS[c] of many rows then reads
// consecutive bytes instead of following each object to its value and the value to its
// characters. A copy of the values as they were when it was filled; it does not follow
// later changes. The rows come in chunks that several threads may fill at once, each its own.
class FoldedTextColumn {
public:
    enum class RowText : std::uint8_t {
        None,   // the value is not a text (unset, or of another type): it contains nothing
        Ascii,  // plain ASCII, kept lower-cased
        Other,  // has characters beyond ASCII, where only Unicode case folding can tell
    };
    static constexpr std::size_t rowsPerChunk = 4096;

    // Empty until its chunks are filled; `objects` must outlive it.
    FoldedTextColumn(const std::vector<const ManagedObject*>& objects, int attributeIndex);

    int attributeIndex() const { return attributeIndex_; }
    std::size_t chunkCount() const { return chunks_.size(); }
    void fillChunk(std::size_t chunk);

    RowText rowText(std::size_t row) const { return kinds_[row]; }
    // Whether the lower-cased ASCII text of `row` (an Ascii row) holds `foldedNeedle`.
    bool asciiRowContains(std::size_t row, std::string_view foldedNeedle) const {
        const Chunk& chunk = chunks_[row / rowsPerChunk];
        const std::size_t local = row % rowsPerChunk;
        const std::string_view text(chunk.bytes.data() + chunk.starts[local], chunk.starts[local + 1] - chunk.starts[local]);
        return text.find(foldedNeedle) != std::string_view::npos;
    }

private:
    struct Chunk {
        std::string bytes;
        std::vector<std::uint32_t> starts;  // local row r is bytes[starts[r], starts[r + 1])
    };

    const std::vector<const ManagedObject*>& objects_;
    int attributeIndex_;
    std::vector<RowText> kinds_;
    std::vector<Chunk> chunks_;
};

}  // namespace platform::objectstore
