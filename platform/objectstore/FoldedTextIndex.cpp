#include "FoldedTextIndex.h"

#include "UsableCores.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace platform::objectstore {

void FoldedTextIndex::reset(std::vector<const ManagedObject*> objects) {
    columns_.clear();
    objects_ = std::move(objects);
}

// The earlier columns still hold their texts while the new ones copy from them; the new
// columns only read objects_ once it holds the new objects.
void FoldedTextIndex::update(std::vector<const ManagedObject*> objects, const std::vector<std::uint32_t>& earlierRows) {
    std::vector<std::unique_ptr<FoldedTextColumn>> earlier = std::move(columns_);
    columns_.clear();
    objects_ = std::move(objects);
    std::vector<FoldedTextColumn*> made;
    for (const auto& column : earlier) {
        columns_.push_back(std::make_unique<FoldedTextColumn>(objects_, column->attributeIndex()));
        made.push_back(columns_.back().get());
    }
    fillChunks(made, [&](std::size_t column, std::size_t chunk) {
        made[column]->fillChunkReusing(chunk, *earlier[column], earlierRows);
    });
}

// The chunks of the new columns are shared out among a few threads as each finishes one.
void FoldedTextIndex::addColumns(const std::vector<int>& attributeIndexes) {
    std::vector<FoldedTextColumn*> made;
    for (int index : attributeIndexes) {
        if (column(index)) continue;
        columns_.push_back(std::make_unique<FoldedTextColumn>(objects_, index));
        made.push_back(columns_.back().get());
    }
    fillChunks(made, [&](std::size_t column, std::size_t chunk) { made[column]->fillChunk(chunk); });
}

// Reading the objects is mostly waiting for memory, so a few threads help; more than the
// cores this thread may use would only take turns with the one that waits for them.
template <typename Fill>
void FoldedTextIndex::fillChunks(const std::vector<FoldedTextColumn*>& columns, Fill fill) {
    if (columns.empty()) return;
    const std::size_t chunks = columns.front()->chunkCount();
    const std::size_t tasks = chunks * columns.size();
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t task = next++; task < tasks; task = next++) fill(task / chunks, task % chunks);
    };
    const std::size_t threads = std::min(tasks, static_cast<std::size_t>(std::clamp(usableCoreCount(), 1, 4)));
    std::vector<std::thread> helpers;
    for (std::size_t helper = 1; helper < threads; ++helper) helpers.emplace_back(work);
    work();
    for (std::thread& helper : helpers) helper.join();
}

const FoldedTextColumn* FoldedTextIndex::column(int attributeIndex) const {
    for (const auto& column : columns_)
        if (column->attributeIndex() == attributeIndex) return column.get();
    return nullptr;
}

}  // namespace platform::objectstore
