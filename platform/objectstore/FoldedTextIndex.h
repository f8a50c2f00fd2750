#pragma once

#include "FoldedTextColumn.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace platform::objectstore {

class ManagedObject;

// A fixed list of objects (rows) with the FoldedTextColumn of each attribute that searches
// asked for so far, made once and kept while the objects stay as they are: a search on
// every keystroke then costs a pass over packed bytes. Whoever holds it resets it, or updates
// it, when the objects change.
class FoldedTextIndex {
public:
    // Forgets the columns too.
    void reset(std::vector<const ManagedObject*> objects);
    // Keeps the columns, made again for the new objects at once: the row of each object whose
    // texts are known unchanged since the index last saw it is named by `earlierRows` (or
    // FoldedTextColumn::noEarlierRow), and its folded texts are copied from there.
    void update(std::vector<const ManagedObject*> objects, const std::vector<std::uint32_t>& earlierRows);

    std::size_t size() const { return objects_.size(); }
    const ManagedObject& object(std::size_t row) const { return *objects_[row]; }

    // Makes the columns of those attributes that have none yet, on a few threads (the
    // objects are only read).
    void addColumns(const std::vector<int>& attributeIndexes);
    // Null when that attribute has no column.
    const FoldedTextColumn* column(int attributeIndex) const;

private:
    // Runs fill(column, chunk) for every chunk of the columns, spread over a few threads.
    template <typename Fill>
    static void fillChunks(const std::vector<FoldedTextColumn*>& columns, Fill fill);

    std::vector<const ManagedObject*> objects_;
    std::vector<std::unique_ptr<FoldedTextColumn>> columns_;
};

}  // namespace platform::objectstore
