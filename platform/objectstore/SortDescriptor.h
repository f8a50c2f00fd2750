#pragma once

#include <QString>

namespace platform::objectstore {

// Orders objects by one attribute's value (ValueComparison's order).
struct SortDescriptor {
    QString key;
    bool ascending = true;

    bool operator==(const SortDescriptor&) const = default;
};

}  // namespace platform::objectstore
