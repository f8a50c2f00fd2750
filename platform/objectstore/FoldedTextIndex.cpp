#include "FoldedTextIndex.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <utility>

namespace platform::objectstore {

void FoldedTextIndex::reset(std::vector<const ManagedObject*> objects) {
    columns_.clear();
    objects_ = std::move(objects);
}

// The chunks of the new columns are shared out among a few threads as each finishes one.
void FoldedTextIndex::addColumns(const std::vector<int>& attributeIndexes) {
    std::vector<FoldedTextColumn*> made;
    for (int index : attributeIndexes) {
        if (column(index)) continue;
        columns_.push_back(std::make_unique<FoldedTextColumn>(objects_, index));
        made.push_back(columns_.back().get());
    }
    if (made.empty()) return;
    const std::size_t chunks = made.front()->chunkCount();
    const std::size_t tasks = chunks * made.size();
    std::atomic<std::size_t> next{0};
    auto work = [&] {
        for (std::size_t task = next++; task < tasks; task = next++) made[task / chunks]->fillChunk(task % chunks);
    };
    const std::size_t threads = std::min<std::size_t>(tasks, std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, 4));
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
