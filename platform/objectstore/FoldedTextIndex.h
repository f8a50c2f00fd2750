#pragma once

#include "FoldedTextColumn.h"

#include <cstddef>
#include <memory>
#include <vector>

namespace platform::objectstore {

class ManagedObject;

// A fixed list of objects (rows) with the FoldedTextColumn of each attribute that searches
// asked for so far, made once and kept while the objects stay as they are: a search on
// every keystroke then costs a pass over packed bytes. Whoever holds it makes it again (or
// resets it) when the objects change.
class FoldedTextIndex {
public:
    void reset(std::vector<const ManagedObject*> objects);

    std::size_t size() const { return objects_.size(); }
    const ManagedObject& object(std::size_t row) const { return *objects_[row]; }

    // Makes the columns of those attributes that have none yet, on a few threads (the
    // objects are only read).
    void addColumns(const std::vector<int>& attributeIndexes);
    // Null when that attribute has no column.
    const FoldedTextColumn* column(int attributeIndex) const;

private:
    std::vector<const ManagedObject*> objects_;
    std::vector<std::unique_ptr<FoldedTextColumn>> columns_;
};

}  // namespace platform::objectstore
