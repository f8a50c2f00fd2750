#include "FoldedTextColumn.h"

#include "ManagedObject.h"

#include <QString>
#include <QVariant>

#include <algorithm>

namespace platform::objectstore {

namespace {

const QString* textOf(const QVariant& value) {
    return value.metaType().id() == QMetaType::QString ? static_cast<const QString*>(value.constData()) : nullptr;
}

// The text's units lower-cased as bytes; false (with `bytes` as it was) when one is beyond ASCII.
bool appendFoldedAscii(QStringView text, std::string& bytes) {
    const std::size_t start = bytes.size();
    bytes.resize(start + static_cast<std::size_t>(text.size()));
    char* out = bytes.data() + start;
    char16_t seen = 0;
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        seen |= unit;
        *out++ = static_cast<char>(unit >= u'A' && unit <= u'Z' ? unit + (u'a' - u'A') : unit);
    }
    if (seen < 0x80) return true;
    bytes.resize(start);
    return false;
}

}  // namespace

FoldedTextColumn::FoldedTextColumn(const std::vector<const ManagedObject*>& objects, int attributeIndex)
    : objects_(objects), attributeIndex_(attributeIndex), kinds_(objects.size(), RowText::None),
      chunks_((objects.size() + rowsPerChunk - 1) / rowsPerChunk) {}

void FoldedTextColumn::fillChunk(std::size_t chunkIndex) {
    Chunk& chunk = chunks_[chunkIndex];
    const std::size_t begin = chunkIndex * rowsPerChunk;
    const std::size_t end = std::min(objects_.size(), begin + rowsPerChunk);
    chunk.starts.reserve(end - begin + 1);
    chunk.starts.push_back(0);
    // Reading a record, its value and the value's characters are three waits for memory,
    // one after the other; ask for each a little ahead of the rows that come.
    constexpr std::size_t valuesAhead = 8;
    constexpr std::size_t textsAhead = 4;
    for (std::size_t row = begin; row < end; ++row) {
        if (row + valuesAhead < end) __builtin_prefetch(&objects_[row + valuesAhead]->attributeValue(attributeIndex_));
        if (row + textsAhead < end)
            if (const QString* text = textOf(objects_[row + textsAhead]->attributeValue(attributeIndex_)))
                __builtin_prefetch(text->constData());
        foldRow(row, chunk.bytes);
        chunk.starts.push_back(static_cast<std::uint32_t>(chunk.bytes.size()));
    }
}

// Most rows are copied from consecutive bytes; only those not known unchanged are read from
// their objects.
void FoldedTextColumn::fillChunkReusing(std::size_t chunkIndex, const FoldedTextColumn& earlier,
                                        const std::vector<std::uint32_t>& earlierRows) {
    Chunk& chunk = chunks_[chunkIndex];
    const std::size_t begin = chunkIndex * rowsPerChunk;
    const std::size_t end = std::min(objects_.size(), begin + rowsPerChunk);
    chunk.starts.reserve(end - begin + 1);
    chunk.starts.push_back(0);
    for (std::size_t row = begin; row < end; ++row) {
        const std::uint32_t earlierRow = earlierRows[row];
        if (earlierRow == noEarlierRow) {
            foldRow(row, chunk.bytes);
        } else {
            kinds_[row] = earlier.kinds_[earlierRow];
            if (kinds_[row] == RowText::Ascii) chunk.bytes.append(earlier.asciiText(earlierRow));
        }
        chunk.starts.push_back(static_cast<std::uint32_t>(chunk.bytes.size()));
    }
}

void FoldedTextColumn::foldRow(std::size_t row, std::string& bytes) {
    if (const QString* text = textOf(objects_[row]->attributeValue(attributeIndex_)))
        kinds_[row] = appendFoldedAscii(*text, bytes) ? RowText::Ascii : RowText::Other;
}

}  // namespace platform::objectstore
