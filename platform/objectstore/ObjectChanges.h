#pragma once

#include "ManagedObject.h"

#include <vector>

namespace platform::objectstore {

// What changed in a context since its observers last heard; each object in one list at most
// (an object inserted and deleted within one batch is listed as deleted).
struct ObjectChanges {
    std::vector<ObjectRef> inserted;
    std::vector<ObjectRef> deleted;
    std::vector<ObjectRef> updated;
    // The context's change count when these were gathered: every change to a live object it
    // counted up to then is in this batch or in one told before.
    quint64 changeCount = 0;

    bool isEmpty() const { return inserted.empty() && deleted.empty() && updated.empty(); }
};

}  // namespace platform::objectstore
