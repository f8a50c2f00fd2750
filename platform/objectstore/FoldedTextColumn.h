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
// later changes; a new column for a new list of rows takes the texts of rows known unchanged
// from the one before instead of reading their objects again. The rows come in chunks that
// several threads may fill at once, each its own.
class FoldedTextColumn {
public:
    enum class RowText : std::uint8_t {
        None,   // the value is not a text (unset, or of another type): it contains nothing
        Ascii,  // plain ASCII, kept lower-cased
        Other,  // has characters beyond ASCII, where only Unicode case folding can tell
    };
    static constexpr std::size_t rowsPerChunk = 4096;
    // In a list of earlier rows: the row has no earlier row whose text is known to be its own.
    static constexpr std::uint32_t noEarlierRow = UINT32_MAX;

    // Empty until its chunks are filled; `objects` must outlive it.
    FoldedTextColumn(const std::vector<const ManagedObject*>& objects, int attributeIndex);

    int attributeIndex() const { return attributeIndex_; }
    std::size_t chunkCount() const { return chunks_.size(); }
    void fillChunk(std::size_t chunk);
    // As fillChunk, but a row whose `earlierRows` entry names a row of `earlier` (a column of
    // the same attribute) copies that row's text, already folded.
    void fillChunkReusing(std::size_t chunk, const FoldedTextColumn& earlier, const std::vector<std::uint32_t>& earlierRows);

    RowText rowText(std::size_t row) const { return kinds_[row]; }
    // Whether the lower-cased ASCII text of `row` (an Ascii row) holds `foldedNeedle`.
    bool asciiRowContains(std::size_t row, std::string_view foldedNeedle) const {
        return asciiText(row).find(foldedNeedle) != std::string_view::npos;
    }

private:
    std::string_view asciiText(std::size_t row) const {
        const Chunk& chunk = chunks_[row / rowsPerChunk];
        const std::size_t local = row % rowsPerChunk;
        return {chunk.bytes.data() + chunk.starts[local], chunk.starts[local + 1] - chunk.starts[local]};
    }
    void foldRow(std::size_t row, std::string& bytes);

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
